// A library in the plugin folder that exports no list of page classes.
extern "C" __attribute__((visibility("default"))) int NoPageClassesHere()
{
    return 1;
}
