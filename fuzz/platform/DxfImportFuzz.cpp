// The engine's DXF import (TM_DwgIn with the DXF flag) on a file of the
// input's bytes: it answers TM_OK or TM_FILE_ERROR, adds nothing from a file
// it refuses, and a drawing it reads writes out to one it reads the same.
// The file is read whole first, so memory stays bounded by the input.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/ScratchFolder.h"
#include "platform/cad_engine/CadEngine.h"
#include "platform/cad_engine/Dxf.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

const std::string& Folder() { return OrvFuzz::ScratchFolder("orv_fuzz_dxf_import"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Orv::Platform::CadEngine;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string drawing = Folder() + "/in.dxf";
    std::ofstream(drawing, std::ios::binary | std::ios::trunc).write(input.data(), static_cast<std::streamsize>(size));

    int lock = 0;
    Check(TM_NewProject((Folder() + "/fuzz.pro").c_str(), &lock) == TM_OK);
    const int status = TM_DwgIn(1, 0, drawing.c_str());
    int objects = -1, layers = -1;
    Check(TM_GetObjectCount(&objects) == TM_OK && TM_NumLayers(&layers) == TM_OK);
    Check(status == TM_OK || status == TM_FILE_ERROR);
    if (status == TM_FILE_ERROR) Check(objects == 0 && layers == 1);
    TM_CloseProject();

    std::vector<DxfEntity> entities, again;
    std::string error;
    if (ReadDxf(input, entities, error)) {
        Check(ReadDxf(WriteDxf(entities), again, error));
        Check(again == entities);
    } else {
        Check(!error.empty());
    }
    return 0;
}
