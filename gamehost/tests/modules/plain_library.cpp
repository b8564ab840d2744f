// A shared library that is not a mission module: it exports neither OnInit nor ProcessScenary.
extern "C" __attribute__((visibility("default"))) int PlainLibraryAnswer() {
  return 42;
}
