// A plugin library for the loading tests: one plain C export.
extern "C" __attribute__((visibility("default"))) int GetFirstPageClass()
{
    return 4711;
}
