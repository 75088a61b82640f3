// A loadable library for the plug-in loader's test.
extern "C" __attribute__((visibility("default"))) int sonviaTestPluginAnswer()
{
    return 42;
}
