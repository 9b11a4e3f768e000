// The history, anchor and output readers and the dump on arbitrary project
// files: every read stays inside the file, the history keeps its used-entry
// count, and nothing is made for counts the file cannot hold.
#include "project/file/AnchorDefList.h"
#include "project/file/BlockFile.h"
#include "project/file/HisList.h"
#include "project/file/OutputDefList.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t control = data[0];
    Orv::Project::MemoryFile file(std::vector<std::uint8_t>(data + 1, data + size), "fuzz.orv");
    const std::size_t length = size - 1;

    CHisList history;
    const int id = history.ReadFromFile(file);
    Check(id == 0 || id == 8 || id == 35);
    int used = 0;
    for (int k = 1; k < CHisList::kEntryCount; ++k) {
        Check(history[k].action == 0 || history[k].action == k);
        if (history[k].action != 0) ++used;
    }
    Check(history.GetUsedCount() == used);

    for (std::int32_t block : {39, 29}) {
        if (!BlockFile::FindBlock(file, block)) continue;
        CAnchorDefList anchors;
        Check(anchors.ReadFromFile(file));
        Check(anchors.GetCount() <= length / 168);
    }

    // An output list anywhere in the file.
    file.Seek(static_cast<std::int64_t>((control >> 1) % (length + 1)), Orv::Project::BinaryFile::SeekFrom::Begin);
    COutputDefList outputs;
    try {
        outputs.ReadFromFile(file, (control & 1) != 0);
        Check(outputs.GetSize() <= length / 12);
    } catch (const std::invalid_argument&) {
    }

    std::vector<std::string> lines;
    BlockFile::Dump(file, lines);
    Check(lines.size() >= 3);
    return 0;
}
