// A library without the height entry the model names.
extern "C" int OtherEntry() { return 1; }
