// A shared library built as ours must not be: no version script, no SONAME, every function
// exported. The exports test must fail on it.
extern "C" int drive_report_take_snapshot(void **snapshot) {
  *snapshot = nullptr;
  return 0;
}

int LeakedHelper() {
  return 1;
}
