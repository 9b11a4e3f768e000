#pragma once
// Reads projects of the CAD/DTM engine (".pro", opened as CTMProjectFile)
// into CAD trees: one group per layer (int "idnr" the layer index, text
// "name", colour "lcol"), holding the layer's linked surface as a triangle
// mesh and its free points, SET and PLINE records as 3-D points and lines.
// Every coordinate passes through the caller's transform.
//
// The engine acts on one current project, so a reader is used by one thread
// at a time and two conversions never run at once.

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace Orv::geo2 {
class transform;
}

class CTMProjectFile;
struct TMLayerInfo;
struct TMRecordInfo;

namespace Orv::cad {
class group;
class primitive;
}  // namespace Orv::cad

namespace Orv::cad::pro {

class reader {
public:
    reader() = default;
    reader(const reader&) = delete;
    reader& operator=(const reader&) = delete;
    virtual ~reader();

    // Appends the project's layer groups to `out` (which should be empty:
    // records find their group by layer index), then, when the keep list is
    // not empty, deletes every child of `out` whose name it does not list.
    // Never throws: a failure is logged and what was built stays.
    void convert(const std::filesystem::path& file, group& out, const geo2::transform& transform,
                 const std::vector<std::string>& keep);
    // The conversion without the keep list; throws on failure.
    void convert_project(const std::filesystem::path& file, group& out, const geo2::transform& transform);
    // Only the groups of the layers the filter accepts, after what `out`
    // held. Never throws.
    void read_layers(const std::filesystem::path& file, group& out);

    // The line and a newline to standard output, the message buffer and,
    // with log_to_file, the log file (the project path and ".log"), opened
    // at the first line that needs it; a file that did not open is tried
    // again at the next line, and an error naming, opening or writing it
    // switches log_to_file off.
    void log(const std::string& line);

    // The project of the last call.
    std::filesystem::path path;
    bool fill_ids = true;
    // In the engine's own units (the angle in radians); a value not above 0
    // leaves the engine's setting. A positive distance links the layers
    // that are not linked.
    double link_distance = 0.0;
    double link_angle = 0.0;
    bool log_to_file = false;

private:
    std::ofstream log_file_;
    std::ostringstream messages_;

public:
    // After convert: every line this reader logged so far.
    std::string log_text;
    // Chooses the layers of read_layers and the records of the conversion;
    // empty accepts every layer.
    std::function<bool(int)> layer_filter = [](int) { return true; };

private:
    bool accepts(int layer) const { return !layer_filter || layer_filter(layer); }
    void convert_surface(CTMProjectFile& project, const TMLayerInfo& info, int layers, group& layer_group,
                         const geo2::transform& transform, std::vector<int>& consumed);
    void convert_records(CTMProjectFile& project, const std::vector<group*>& layer_groups,
                         const geo2::transform& transform, std::vector<int> consumed);
};

// Reads the engine's link settings, replaces the angle (first real) when
// angle > 0 and the distance (second real) when distance > 0, and writes
// them all back; the status of the write (of the read when that failed).
int set_link_settings(double distance, double angle);

// Record number, name, comment, hyperlink and colour of the record as
// attributes of the primitive.
void copy_record_attributes(primitive& p, const TMRecordInfo& info);

}  // namespace Orv::cad::pro
