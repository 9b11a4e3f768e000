// C linkage keeps the exported name unmangled; 0 gives 42.
extern "C" int PlugInAnswer(int x) { return x + 42; }
