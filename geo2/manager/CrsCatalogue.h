#pragma once
// The process-wide catalogue of coordinate reference systems: WKT1
// definitions held as entries, grouped in a tree of named folders, keyed by
// an integer identifier, read from and written to coordinate-system
// directory files that the 3-D product shares.
//
// The catalogue takes no lock of its own; the transform manager's mutex
// guards its calls from find-or-create. File paths are UTF-8 byte strings.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Orv::geo2 {

class epsg_database;
class geoid_model_registry;
struct CrsFolder;

namespace wkt {
class wkt_object;
}

// One CRS definition.
struct CrsEntry {
    std::int32_t id = 0;
    std::string name;
    // One-line WKT1.
    std::string wkt;
    // Written to the catalogue's files.
    bool persistent = true;
    std::int32_t epsg_code = 0;
    // Area of use in degrees; all four 0 until one is read.
    double west = 0.0;
    double south = 0.0;
    double east = 0.0;
    double north = 0.0;
    // Holds a datum: a full definition rather than a name and a code.
    bool complete = false;
    bool vertical = false;
    // What the EPSG composer reported when the definition was fetched.
    std::string notes;
    // Every folder that lists the entry, in linking order.
    std::vector<CrsFolder*> folders;
    std::int32_t score = 0;
};

// A node of the folder tree. Children are owned; entries are not.
struct CrsFolder {
    std::string name;
    std::vector<CrsEntry*> entries;
    std::vector<std::unique_ptr<CrsFolder>> children;
    CrsFolder* parent = nullptr;

    CrsFolder() = default;
    explicit CrsFolder(std::string folder_name) : name(std::move(folder_name)) {}
    CrsFolder(const CrsFolder&) = delete;
    CrsFolder& operator=(const CrsFolder&) = delete;
    // Frees the subtree without recursion.
    ~CrsFolder();

    std::int32_t entry_count() const { return static_cast<std::int32_t>(entries.size()); }
    std::int32_t child_count() const { return static_cast<std::int32_t>(children.size()); }
};

namespace detail {
// Test hooks for the catalogue's files. The open hook is asked before a
// file is opened for reading and refuses it by returning true; the write
// hook is asked after half of a new file's bytes are written and makes the
// write fail by returning true.
using catalogue_file_hook = std::function<bool(const std::string& path)>;
void set_catalogue_open_hook(catalogue_file_hook hook);
void set_catalogue_write_hook(catalogue_file_hook hook);
// Called first by CrsCatalogue::create; it may throw to fail the creation.
void set_catalogue_create_hook(std::function<void()> hook);
}  // namespace detail

class CrsCatalogue {
public:
    // Bits of the normalisation flags.
    static constexpr int flag_save = 1;
    static constexpr int flag_prefer_stored = 2;

    static constexpr const char* parse_failure_message =
        "Could not parse WKT string. It may be an invalid WKT string. ";
    static constexpr const char* open_failure_message = "Could not open the coordinate system database";
    static constexpr const char* trivial_crs_message = "Trivial CRS found in User-Defined section";

    static constexpr const char* common_name = "Common Coordinate Systems";
    static constexpr const char* user_defined_name = "User-Defined Coordinate Systems";
    static constexpr const char* common_vertical_name = "Common Vertical Datums";
    static constexpr const char* user_vertical_name = "User-Defined Vertical Datums";
    static constexpr const char* vertical_cs_name = "Vertical Coordinate Systems";

    static constexpr std::int32_t first_generated_id = 32767;
    // Nesting of folder sections that load_file follows; deeper sections are
    // skipped. Real files nest three levels.
    static constexpr int max_folder_depth = 64;

    // The EPSG codes of the common systems, in their order (129 codes).
    static const std::vector<std::int32_t>& default_epsg_codes();
    static constexpr std::string_view legacy_placeholders[] = {"BG_Assumed_Geographic", "BP_Assumed_UTM"};
    static const std::vector<std::string>& builtin_vertical_datums();

    // The process-wide catalogue, made on the first call; a creation that
    // throws reaches the caller and the next call tries again.
    static CrsCatalogue& instance();
    // A catalogue over the process's EPSG database and geoid model registry,
    // with the three files the geodetic settings locate.
    static std::unique_ptr<CrsCatalogue> create();

    // The services are shared, not owned; either may be null. Loads the
    // directory file.
    CrsCatalogue(epsg_database* database, geoid_model_registry* geoid_models, std::string directory_path,
                 std::string user_path, std::string bx_path);
    CrsCatalogue(const CrsCatalogue&) = delete;
    CrsCatalogue& operator=(const CrsCatalogue&) = delete;
    // Clears, then releases the process's grid loader registry.
    ~CrsCatalogue();

    // ---- store -------------------------------------------------------------
    CrsFolder* create_folder(const std::string& name, CrsFolder* parent);
    CrsEntry* add_entry(const std::string& wkt, CrsFolder* folder, bool persistent, bool replace);
    void unlink_entry(CrsEntry* entry, CrsFolder* folder);
    void delete_folder(CrsFolder* folder);
    void clear();
    void complete_entry(CrsEntry* entry);
    void fill_area_of_use(CrsEntry* entry, std::int32_t code);
    CrsEntry* find_in_tree_by_code(CrsFolder* folder, std::int32_t code);
    CrsEntry* find_in_folder_by_name(const std::string& name, CrsFolder* folder, bool recursive);
    std::string wkt_of_id(std::int32_t id) const;
    CrsEntry* none_selected_entry();
    std::int32_t next_id_for(const std::string& wkt);
    void set_entry_wkt(CrsEntry* entry, const std::string& text);
    void set_message(const std::string& text) { message_ = text; }
    // The text of the last failure; never cleared.
    std::string message() const { return message_; }

    CrsFolder* root() const { return root_; }
    CrsFolder* common() const { return common_; }
    CrsFolder* user_defined() const { return user_defined_; }
    CrsFolder* common_vertical() const { return common_vertical_; }
    CrsFolder* user_vertical() const { return user_vertical_; }
    CrsFolder* vertical_cs() const { return vertical_cs_; }
    std::int32_t common_count() const { return count_of(common_); }
    std::int32_t user_defined_count() const { return count_of(user_defined_); }
    std::int32_t common_vertical_count() const { return count_of(common_vertical_); }
    std::int32_t user_vertical_count() const { return count_of(user_vertical_); }
    // Null for an empty slot or an index not below the count.
    CrsEntry* common_entry(std::int32_t index) const { return entry_of(common_, index); }
    CrsEntry* user_defined_entry(std::int32_t index) const { return entry_of(user_defined_, index); }
    CrsEntry* common_vertical_entry(std::int32_t index) const { return entry_of(common_vertical_, index); }
    CrsEntry* user_vertical_entry(std::int32_t index) const { return entry_of(user_vertical_, index); }

    // The entry registered under the identifier, or null.
    CrsEntry* entry_by_id(std::int32_t id) const;
    std::int32_t next_id() const { return next_id_; }
    bool setup_done() const { return setup_done_; }
    bool directory_loaded() const { return directory_loaded_; }
    const std::string& directory_path() const { return directory_path_; }
    const std::string& user_path() const { return user_path_; }
    const std::string& bx_path() const { return bx_path_; }

    // ---- coordinate-system directory files ----------------------------------
    // Kind 1 the directory file, 2 the user file: 0 read, -1 not read.
    int load_file(int kind);
    int save_user_file();
    // The number of EPSG definitions written into the common section, or -1.
    int write_bx_file();
    static bool is_trivial_crs(const std::string& text);
    static bool is_generic_projection_name(const std::string& name);
    static std::string crs_name_of_text(const std::string& text);
    CrsEntry* add_epsg_entry(CrsFolder* folder, std::int32_t code);

    // ---- set-up -------------------------------------------------------------
    int ensure_directory();
    int ensure_setup();
    int add_common_defaults();
    int add_common_code(std::int32_t code, int count);
    CrsEntry* add_common_wkt(const std::string& text);
    CrsEntry* add_user_wkt(const std::string& text);
    // A new catalogue over the same services and paths, holding nothing but
    // the result of its directory load.
    std::unique_ptr<CrsCatalogue> clone_empty() const;

    // ---- normalisation (least form) ------------------------------------------
    // The catalogue's WKT for the text, "" when the text is unusable (the
    // failure left in message()). Answers are remembered per input text.
    std::string normalise_wkt(const std::string& text, int flags);
    // normalise_wkt preferring a stored definition; the caller's save
    // choice goes in bit 0.
    std::string normalise_and_register(const std::string& text, int flags);
    // Number of remembered input texts.
    std::size_t cached_count() const { return wkt_cache_.size(); }

private:
    static std::int32_t count_of(const CrsFolder* folder) { return folder ? folder->entry_count() : 0; }
    static CrsEntry* entry_of(const CrsFolder* folder, std::int32_t index);
    CrsEntry* own(std::unique_ptr<CrsEntry> entry);
    void forget_folder_in_slots(const CrsFolder* folder);
    std::string compose_epsg(std::int32_t code, int clean_names, std::string& notes);
    std::int32_t unit_based_id(const wkt::wkt_object* node);
    std::int32_t generated_id(const std::string& one_line);
    void link(CrsEntry* entry, CrsFolder* folder);
    static void write_folder(std::string& out, const CrsFolder* folder, int indent);

    epsg_database* database_ = nullptr;
    geoid_model_registry* geoid_models_ = nullptr;
    std::string directory_path_;
    std::string user_path_;
    std::string bx_path_;

    // Top-level folders (the root among them); each owns its subtree.
    std::vector<std::unique_ptr<CrsFolder>> tops_;
    CrsFolder* root_ = nullptr;
    CrsFolder* common_ = nullptr;
    CrsFolder* user_defined_ = nullptr;
    CrsFolder* common_vertical_ = nullptr;
    CrsFolder* user_vertical_ = nullptr;
    CrsFolder* vertical_cs_ = nullptr;

    // Every entry the catalogue made, registered or not.
    std::vector<std::unique_ptr<CrsEntry>> owned_;
    std::map<std::int32_t, CrsEntry*> ids_;
    std::int32_t next_id_ = first_generated_id;
    bool setup_done_ = false;
    bool directory_loaded_ = false;
    std::map<std::string, std::string> wkt_cache_;
    std::string message_;
};

}  // namespace Orv::geo2
