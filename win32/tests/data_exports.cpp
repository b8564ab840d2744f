// A DLL whose entry points are data, not functions: a host that called them would jump into
// these bytes.
extern "C" {
__declspec(dllexport) unsigned char OnInit[16] = {0xCC};
__declspec(dllexport) unsigned char ProcessScenary[16] = {0xCC};
}
