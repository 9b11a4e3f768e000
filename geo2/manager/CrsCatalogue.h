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

class authority;
class epsg_database;
class geoid_model_registry;
struct CrsFolder;
struct wkt_epsg_codes;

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

    // ---- queries and search ----------------------------------------------------
    // Prefixes of the 3-D product's names that name queries and the word
    // search strip ("BD_" is not among them).
    static constexpr std::string_view known_prefixes[] = {"BG_", "BP_", "BC_", "BV_", "BL_"};
    // Heads that replace_name_prefix drops.
    static constexpr std::string_view replaceable_prefixes[] = {"BG_",  "BP_",  "BC_",  "BD_",  "BV_",
                                                                "BL_",  "BGC_", "BPC_", "BCC_", "BDC_",
                                                                "BVC_", "BLC_", "D_",   "GCS_"};
    static bool has_known_prefix(std::string_view name);
    // The name without a known prefix; names shorter than four characters
    // keep theirs.
    static std::string strip_known_prefix(const std::string& name);

    // Each entry returned is completed.
    CrsEntry* find_by_name(const std::string& name);
    // In the folder and its sub-folders; the root when none is given.
    CrsEntry* find_by_code(std::int32_t code, CrsFolder* folder = nullptr);
    bool find_by_id(std::int32_t id, std::vector<CrsEntry*>& results);
    // By the authority's code alone; a reference to an empty text when none.
    const std::string& wkt_of_authority(const authority& crs_authority);
    std::string wkt_by_code(std::int32_t code);
    std::string wkt_by_name(const std::string& name);
    // The EPSG composition, else the catalogue's text.
    std::string epsg_or_catalogue_wkt(std::int32_t code);
    std::string unit_wkt(std::int32_t code);
    std::string epsg_version_text();
    bool is_geographic_entry(const CrsEntry* entry) const;
    bool is_projected_entry(const CrsEntry* entry) const;

    // Definitions of the user-defined folder; no completion.
    // Equal by structure, names not compared, trailing METADATA left out.
    CrsEntry* find_user_defined_by_wkt(const std::string& text);
    // Equal byte for byte in the canonical one-line form.
    CrsEntry* find_user_defined_by_text(const std::string& text);
    // The identifier of the stored or newly added definition; 1 for none.
    std::int32_t add_user_defined(const std::string& text);

    // Presentation helpers.
    static std::string utm_zone_name(const std::string& base, int zone, int hemisphere);
    std::string utm_wkt(const std::string& base, int zone, int hemisphere);
    std::string unique_name(const std::string& name, bool check);
    // From the first folder up, at most ten levels, the root left out.
    static std::string folder_path(const std::vector<CrsFolder*>& folders, char separator);
    static std::string crs_name_of_tree(const wkt::wkt_object& tree);
    static std::string units_wkt_of_text(const std::string& text);
    static std::string datum_name_of_text(const std::string& text);
    static bool has_engineering_transform(const wkt::wkt_object& tree);
    // Through stand-alone definitions and a transform between them.
    bool can_transform(const std::string& wkt_a, const std::string& wkt_b, bool by_code);
    double vertical_scale_between(const std::string& wkt_a, const std::string& wkt_b);

    // Ranked word search over the entry names: results by descending score,
    // equal scores in the order of the walk. Returns the count.
    int search(const std::string& query, std::vector<CrsEntry*>& results);
    int search_folder(CrsFolder* folder, const std::string& query, std::vector<CrsEntry*>& results);
    // 100 x (hits + 1) - the length of the name without the words found; 0
    // without a hit.
    static std::int32_t word_score(const std::vector<std::string>& words, const std::string& name);

    // ---- WKT rewriting steps --------------------------------------------------
    // The text on one line, token by token.
    static std::string compact_wkt(const std::string& text);
    // The text laid out for reading: a line per keyword, four blanks per level.
    static std::string format_wkt(const std::string& text);
    // A GEOCCS becomes a GEOGCS in degrees on its datum; false, out
    // untouched, without a GEOCCS.
    bool geocentric_to_geographic3d(const std::string& text, std::string& out);
    // Other vendors' projection names, by the table.
    static bool rename_projection(wkt::wkt_object& tree);
    // A WKT2 CRS replaced by the catalogue's definition of its code or name.
    bool replace_wkt2(wkt::wkt_object& tree);
    // Geoid transforms naming bare model files given their full description.
    bool update_geoid_transforms(wkt::wkt_object& tree);
    // False also after putting in the TIN template, which changes the node.
    bool update_geoid_transform(wkt::wkt_object& node);
    // The CRS names "unnamed" without EPSG authorities; out unchanged when
    // the text holds no geodetic CRS.
    static void anonymise_wkt(const std::string& text, std::string& out);
    static std::string replace_name_prefix(const std::string& prefix, const std::string& name);
    // "GCS_" and "D_" names; empty without a GEOGCS.
    static std::string to_esri_names(const std::string& text);
    // The CRS's UNIT made the source's first UNIT.
    static void replace_units(std::string& text, const std::string& source);
    // The code of the CRS node's AUTHORITY["ORV",...]; 0 when none. The CRS
    // node is the tree, or the first child of a parsed document.
    static std::int32_t orv_code_of(const wkt::wkt_object& tree);
    static bool set_orv_code(wkt::wkt_object& tree, std::int32_t code, bool replace);
    // Read into a coordinate manager, named from the EPSG dataset and
    // written back; false, the text unchanged, when it does not read.
    bool canonical_wkt(std::string& text);
    bool apply_codes(const wkt_epsg_codes& codes, wkt::wkt_object& tree);
    static void rename_in_tree(wkt::wkt_object& tree, const std::string& old_name, const std::string& new_name);
    static void rename_crs_text(std::string& text, const std::string& old_name, const std::string& new_name);
    std::string canonical_with_codes(const std::string& text);

    // ---- normalisation and registration -------------------------------------
    static constexpr const char* add_failure_message =
        "Could not add Coordinate Reference System. It may be an invalid WKT string. ";
    // The catalogue's WKT for the text, "" when the text is unusable (the
    // failure left in message()). Answers are remembered per input text,
    // empty ones too.
    std::string normalise_wkt(const std::string& text, int flags);
    std::string normalise(const std::string& text) { return normalise_wkt(text, 0); }
    // normalise_wkt preferring a stored definition; the caller's save
    // choice goes in bit 0.
    std::string normalise_and_register(const std::string& text, int flags);
    // The shorter variant that trusts definitions with a proper datum.
    std::string add_crs(const std::string& text, bool save);
    // The catalogue's entry of the codes when the tree is a plain geodetic
    // CRS (no datum transformation of its own, no engineering part).
    CrsEntry* find_geodetic_match(const wkt_epsg_codes& codes, const wkt::wkt_object& tree);
    // The text's keyword is a WKT1 CRS keyword.
    static bool is_crs_keyword_text(const std::string& text);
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
    // The one-time set-up, then the directory load when asked; false when the
    // set-up ran now and failed.
    bool ready(bool directory);
    // The user-defined entry a matched definition's text goes to.
    CrsEntry* user_defined_by_name(const std::string& name);
    std::string remember(const std::string& input, const std::string& output);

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
