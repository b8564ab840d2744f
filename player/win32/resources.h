// Resource numbers shared by the resource script and the window.
#pragma once

#define IDI_PLAYER 1        // the icon; the first icon group, so it is also the file's icon
#define IDR_BACKGROUND 101  // the background picture: the whole .bmp file, as raw data
