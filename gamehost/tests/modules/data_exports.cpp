// A library whose entry points are data, not functions: a host that called them would jump into
// these bytes. With DATA_PROCESS_SCENARY_ONLY its OnInit is a function and only ProcessScenary
// is data, so that each export is shown to be checked.
#define EXPORTED __attribute__((visibility("default")))

extern "C" {
#if defined(DATA_PROCESS_SCENARY_ONLY)
EXPORTED void OnInit() {}
#else
EXPORTED unsigned char OnInit[16] = {0xCC};
#endif
EXPORTED unsigned char ProcessScenary[16] = {0xCC};
}
