/*
 * Gathers geoid and level model descriptions from the configured source, narrows them to what a
 * caller asked for, and feeds them to selection boxes. A CGeoidList is loaded and filtered in its
 * constructor, then walked by id through two cursors, one per vector, which GetFirstId sets and
 * GetNextId moves. The fill functions build such a list for one call, look each id up again as a
 * CGeoidInfo and add an item for it. The name and deviation functions need no list and work from
 * the id alone.
 */
#include "legacy_geodesy/geoid/GeoidList.h"

#include "geo2/grids/VerticalModels.h"
#include "geo2/predefined/ModelRegistries.h"
#include "legacy_geodesy/geoid/GeoidCatalogue.h"
#include "legacy_geodesy_base/geoid/GeoidModelCodes.h"
#include "legacy_geodesy/geoid/GeoidVocabulary.h"
#include "legacy_geodesy/shifts/FileLookup.h"
#include "legacy_geodesy/shifts/Geo2Link.h"
#include "platform/resources/ProductResources.h"
#include "platform/ui/ComboBoxControl.h"
#include "platform/xml/Markup.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

namespace {

// Texts for a box that would otherwise stay empty. kNoModelText serves every list shown by
// ShortName, whatever the kind; the texts for one kind are used only when datum names are shown.
constexpr unsigned kNoModelText = 42718;
constexpr unsigned kNoModelFileText = 42756;
constexpr unsigned kNoHeightModelFileText = 43010;
constexpr unsigned kNoHeightDatumModelText = 43011;
constexpr unsigned kNoGeoidModelText = 43012;
constexpr unsigned kNoLevelModelText = 43013;

// Succeeds for anything stat can reach, a folder included, and says nothing about whether the file
// can be read. An empty path is false without asking the system.
bool FileHasStatus(const std::string& path) {
    struct stat status {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0;
}

// Accepts 0 to 998 and 1000 to 1998. 999 belongs to neither kind, and combined codes from 1999 up
// are refused.
bool IsModelId(int id) { return id >= 0 && id != 999 && id < 1999; }

// A text that cannot be loaded is an empty item.
std::string ResourceText(unsigned id) { return Orv::Platform::HasResourceString(id) ? KRES_GetString(id) : ""; }

void AddItem(IComboBoxControl& box, const std::string& text, std::intptr_t data) {
    // A negative index means the box took no item, so there is nothing to attach the data to.
    const int index = box.AddString(text);
    if (index >= 0) box.SetItemData(index, data);
}

// Source, availability and selection are settled while the list is built; only the format is
// tested here. The skipping asked for by firstIdOption is by position and comes before the format
// test, so it does not mean "skip the first match".
bool FillWithList(IComboBoxControl* box, int kind, int firstIdOption, int selectedId, int availableOnly,
                  int useDatumName, unsigned emptyText, std::optional<int> format = std::nullopt) {
    if (box == nullptr) return false;
    box->ResetContent();
    CGeoidList list(kind, firstIdOption, selectedId, availableOnly);
    for (int id = list.GetFirstId(); list.IsValidId(id); id = list.GetNextId()) {
        const CGeoidInfo info(id);
        if (format && info.fileOption != *format) continue;
        AddItem(*box, useDatumName != 0 ? info.DatumName : info.ShortName, id);
    }
    // The data -1 is what IsValidId rejects, so a caller reading the selection can tell this text
    // from a model. Because of this item a box without models still counts as filled.
    if (box->GetCount() == 0) AddItem(*box, ResourceText(useDatumName != 0 ? emptyText : kNoModelText), -1);
    return box->GetCount() > 0;
}

bool FillWithOne(IComboBoxControl* box, int id, int useDatumName) {
    if (box == nullptr) return false;
    box->ResetContent();
    AddItem(*box, GetModelName(id, useDatumName), id);
    return box->GetCount() > 0;
}

bool EndsWithExtension(const std::string& name, const std::string& extension) {
    // The extension is passed without its dot. For "ggf" the suffix is ".ggf", so "Area.GGF"
    // matches, while "areaggf" does not.
    const std::string suffix = "." + extension;
    if (name.size() < suffix.size()) return false;
    // The size test above keeps this start position inside the name. The casts in the comparison
    // matter because tolower is undefined for negative char values.
    return std::equal(suffix.begin(), suffix.end(), name.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                      });
}

}  // namespace

// The result of Load is not kept: a source that fails simply leaves the list empty. ApplyFilters
// also parks both cursors at the end, so GetNextId gives -1 until GetFirstId has been called.
CGeoidList::CGeoidList(int kind, int firstIdOption, int selectedId, int availableOnly)
    : kind_(kind), firstIdOption_(firstIdOption), selectedId_(selectedId), availableOnly_(availableOnly) {
    Load();
    ApplyFilters();
}

// Appends to whatever the vectors hold, so a second load without Clear doubles the entries. The
// registry is refreshed before it is read, as LoadFromGeo2 takes it as it stands.
int CGeoidList::Load() {
    switch (GeoidModelSource()) {
    case 1:
        RefreshGeo2();
        return LoadFromGeo2();
    case 0: return LoadFromCatalogue();
    default: return 0;
    }
}

int CGeoidList::LoadFromGeo2() {
    // The built-in entries go in first because GetFirstId skips by position, not by id. Placing
    // anything ahead of them would change what firstIdOption leaves out.
    geoid_.push_back(GetBuiltInInfo(0));
    geoid_.push_back(GetBuiltInInfo(1));
    level_.push_back(GetBuiltInInfo(kNoLevelModel));
    try {
        if (Orv::geo2::geoid_model_registry* registry = CurrentGeo2Link().GeoidModels()) {
            for (const Orv::geo2::geoid_model_ptr& model : registry->all_models()) {
                if (model == nullptr) continue;
                // Only the low 32 bits of the id's low part carry the model code; going through
                // the unsigned type cuts off the rest before the value is read as an int.
                const int code = static_cast<int>(static_cast<std::uint32_t>(model->orv_id.low));
                // The lines models are added from the built-in descriptions after the loop, so
                // registry entries for them would appear twice.
                if (IsGeoidLinesModel(code) || IsLevelLinesModel(code)) continue;
                if (IsGeoidModelCode(code))
                    geoid_.emplace_back(*model);
                else if (IsLevelModelCode(code))
                    level_.emplace_back(*model);
            }
        }
    } catch (...) {
        // a registry that cannot be read adds no models
    }
    // Stands outside the try block, so the lines entries close both lists even when the registry
    // threw. Models collected before the exception stay as well.
    geoid_.push_back(GetBuiltInInfo(GEOID_LINES));
    level_.push_back(GetBuiltInInfo(LEVEL_LINES));
    return 1;
}

int CGeoidList::LoadFromCatalogue() {
    std::string text;
    // Both early returns come before any entry is added, so a catalogue that cannot be read or
    // entered leaves the vectors as they were.
    if (!ReadGeoidCatalogueText(GeoidCataloguePath(), text, true)) return 0;
    CMarkup document;
    if (!EnterGeoidCatalogue(document, text)) return 0;
    // Level models are looked for after the last geoid model.
    for (const auto& [element, entries] : {std::pair{"GeoidModel", &geoid_}, std::pair{"LevelModel", &level_}}) {
        while (document.FindElem(element)) {
            const int id = GeoidCatalogueInteger(document.GetAttrib("id"));
            // Rejects by the status attribute before the costlier description is built. Whether
            // the model's file exists is left to ApplyFilters.
            if (availableOnly_ != 0 && !IsUsableStatus(ParseModelStatus(document.GetAttrib("status")))) continue;
            // A model the load by id does not find (a disabled geoid model)
            // would stand in the list as the default description, model 0.
            CGeoidInfo info(id);
            if (info.IsId(id)) entries->push_back(std::move(info));
        }
    }
    document.OutOfElem();
    return 1;
}

// Entries with a fixed status pass both filters, so the built-in choices are not lost when files
// are missing or one model is selected.
void CGeoidList::ApplyFilters() {
    if (availableOnly_ != 0) {
        for (std::vector<CGeoidInfo>* entries : {&geoid_, &level_}) {
            std::erase_if(*entries, [](CGeoidInfo& info) {
                if (IsFixedStatus(info.status)) return false;
                if (!IsModelId(info.id)) return true;
                // Only a named file is looked for; an entry without a file name is judged by its
                // status alone.
                if (!info.GeoidFile.empty() && !FileHasStatus(info.GeoidFile)) {
                    info.status = kGeoidStatusInvalid;
                    return true;
                }
                return info.status != kGeoidStatusEnabled;
            });
        }
    }
    // Touches the geoid entries only. With selectedId 5 the fixed entries and model 5 remain,
    // while the level entries stay complete; a negative id switches the filter off.
    if (selectedId_ >= 0) {
        const int selected = selectedId_;
        std::erase_if(geoid_, [selected](const CGeoidInfo& info) {
            return !IsFixedStatus(info.status) && info.id != selected;
        });
    }
    // Erasing has moved the entries, so older positions mean nothing; the end is the one position
    // that yields no id.
    geoidCursor_ = geoid_.size();
    levelCursor_ = level_.size();
}

// Starts with both cursors at the end and then opens only the vectors the kind needs. GetNextId
// relies on this: it never looks at the kind and just follows whichever cursor is not at its end.
int CGeoidList::GetFirstId() {
    geoidCursor_ = geoid_.size();
    levelCursor_ = level_.size();
    const auto skip = [](std::size_t& cursor, std::size_t end) {
        if (cursor < end) ++cursor;
    };
    switch (kind_) {
    case kGeoidModelKind:
    case kHeightModelKind:
        if (kind_ == kHeightModelKind) levelCursor_ = 0;
        geoidCursor_ = 0;
        // Each test skips one entry and skip stops at the end. For the ids 0, 1, 5 an option of 2
        // moves the cursor to 2 and gives 5; an option of 7 also skips just two.
        if (firstIdOption_ > 0) skip(geoidCursor_, geoid_.size());
        if (firstIdOption_ > 1) skip(geoidCursor_, geoid_.size());
        return geoidCursor_ < geoid_.size() ? geoid_[geoidCursor_].id : -1;
    case kLevelModelKind:
        levelCursor_ = 0;
        if (firstIdOption_ > kNoLevelModel) skip(levelCursor_, level_.size());
        return levelCursor_ < level_.size() ? level_[levelCursor_].id : -1;
    default: return -1;
    }
}

// When the geoid entries run out, the same call goes on to the level entries and advances before
// reading. With geoids 0, 1, 900 and levels 1000, 1001, 1900, kind 2 gives 0, 1, 900, 1001, 1900,
// then -1.
int CGeoidList::GetNextId() {
    if (geoidCursor_ < geoid_.size()) {
        ++geoidCursor_;
        if (geoidCursor_ < geoid_.size()) return geoid_[geoidCursor_].id;
    }
    if (levelCursor_ >= level_.size()) return -1;
    ++levelCursor_;
    return levelCursor_ < level_.size() ? level_[levelCursor_].id : -1;
}

// Searches the filtered entries, so a model that the constructor's options removed is reported as
// not available even if its file exists.
bool CGeoidList::IsModelAvailable(int id) {
    if (!IsModelId(id)) return false;
    std::vector<CGeoidInfo>* entries = nullptr;
    if (id < 999)
        entries = &geoid_;
    else if (id < 1999)
        entries = &level_;
    else
        return false;
    for (CGeoidInfo& info : *entries)
        if (info.id == id) return info.IsAvailable();
    return false;
}

void CGeoidList::Clear() {
    geoid_.clear();
    level_.clear();
    // Zero is the end position of an empty vector. The kind and filter options are kept.
    geoidCursor_ = levelCursor_ = 0;
}

// A cheap test that loads nothing: the registry is not refreshed here, and the catalogue is only
// checked for existence, not for readable content.
bool IsGeoidModelSourceAvailable() {
    switch (GeoidModelSource()) {
    case 1: return IsGeoidModelRegistryLoaded();
    case 0: return FileHasStatus(GeoidCataloguePath());
    default: return false;
    }
}

bool FillGeoidModelComboBox(IComboBoxControl* box, int firstIdOption, int selectedId, int availableOnly,
                            int useDatumName) {
    return FillWithList(box, kGeoidModelKind, firstIdOption, selectedId, availableOnly, useDatumName, kNoGeoidModelText);
}

bool FillLevelModelComboBox(IComboBoxControl* box, int firstIdOption, int selectedId, int availableOnly,
                            int useDatumName) {
    return FillWithList(box, kLevelModelKind, firstIdOption, selectedId, availableOnly, useDatumName, kNoLevelModelText);
}

bool FillHeightModelComboBox(IComboBoxControl* box, int firstIdOption, int selectedId, int availableOnly,
                             int useDatumName) {
    return FillWithList(box, kHeightModelKind, firstIdOption, selectedId, availableOnly, useDatumName,
                        kNoHeightDatumModelText);
}

bool FillHeightModelComboBoxByFormat(IComboBoxControl* box, int format, int selectedId, int availableOnly,
                                     int useDatumName) {
    // The option 1 drops the first geoid entry; the first level entry is passed over by the kind 2
    // walk itself.
    return FillWithList(box, kHeightModelKind, 1, selectedId, availableOnly, useDatumName, kNoHeightDatumModelText,
                        format);
}

bool FillCombinedModelComboBox(IComboBoxControl* box, int optionCode, int selectedCode, int availableOnly,
                               int useDatumName) {
    // A negative code cannot be split into its parts, so it goes on unchanged as a plain geoid
    // option.
    if (optionCode < 0 || selectedCode < 0)
        return FillGeoidModelComboBox(box, optionCode, selectedCode, availableOnly, useDatumName);
    bool filled = FillGeoidModelComboBox(box, GetGeoidModelCode(optionCode), GetGeoidModelCode(selectedCode),
                                         availableOnly, useDatumName);
    const int optionLevel = GetLevelModelCode(optionCode);
    const int selectedLevel = GetLevelModelCode(selectedCode);
    // The level fill empties the box first, so it replaces the geoid items instead of adding to
    // them. It stands on the left of || so that it runs even when the geoid fill has succeeded.
    if (optionLevel > kNoLevelModel || selectedLevel > kNoLevelModel)
        filled = FillLevelModelComboBox(box, optionLevel, selectedLevel, availableOnly, useDatumName) || filled;
    return filled;
}

bool FillNoGeoidModelComboBox(IComboBoxControl* box, int useDatumName) { return FillWithOne(box, 0, useDatumName); }

bool FillNoGeoidModelComboBox(IComboBoxControl& box, int useDatumName) {
    return FillNoGeoidModelComboBox(&box, useDatumName);
}

bool FillNoLevelModelComboBox(IComboBoxControl* box, int useDatumName) {
    return FillWithOne(box, kNoLevelModel, useDatumName);
}

bool FillModelFileComboBox(IComboBoxControl* box, const std::string& folder, const std::vector<std::string>& extensions,
                           int fullPath) {
    if (box == nullptr) return false;
    box->ResetContent();
    // The folder is listed by its path: the process's current directory,
    // which other threads share, is left alone.
    std::error_code ec;
    std::filesystem::path where = folder.empty() ? std::filesystem::current_path(ec) : std::filesystem::path(folder);
    // Made absolute so that full path items stay valid if the current directory changes later. If
    // either step fails, ec keeps the listing from starting and the box gets its empty text.
    if (!ec) where = std::filesystem::absolute(where, ec);
    std::intptr_t n = 0;
    // The folder is read anew for each extension and the numbering runs on: two files of the first
    // extension and one of the second get 1, 2 and 3. Extensions that differ only in case list the
    // same files twice.
    for (const std::string& extension : extensions) {
        std::vector<std::string> names;
        if (!ec) {
            std::error_code listing;
            // The error code forms keep an unreadable folder from throwing. An error ends the
            // loop, and names found so far are still listed.
            for (std::filesystem::directory_iterator it(where, listing), end; !listing && it != end; it.increment(listing)) {
                std::error_code kind;
                const std::string name = it->path().filename().string();
                if (it->is_regular_file(kind) && !kind && EndsWithExtension(name, extension)) names.push_back(name);
            }
        }
        // Directory order is unspecified. The sort compares character codes, so with ASCII names
        // capitals come before small letters.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            ++n;
            AddItem(*box, fullPath != 0 ? (where / name).string() : name, n);
        }
    }
    if (box->GetCount() == 0) AddItem(*box, ResourceText(fullPath != 0 ? kNoHeightModelFileText : kNoModelFileText), -1);
    return box->GetCount() > 0;
}

std::string GetGeoidModelDatumName(int id) { return CGeoidInfo(id).DatumName; }

std::string GetGeoidModelShortName(int id) { return CGeoidInfo(id).ShortName; }

std::string GetModelName(int id, int useDatumName) {
    return useDatumName != 0 ? GetGeoidModelDatumName(id) : GetGeoidModelShortName(id);
}

// Swaps the part after the first " - ". In "Area - old" it is found at 4, the name is cut to 7
// characters, "Area - ", and the file name follows. Without a separator, or with one at the very
// start, the file name stands alone.
std::string GetModelNameWithFile(int id, const std::string& file, int useDatumName) {
    std::string name = GetModelName(id, useDatumName);
    if (file.empty()) return name;
    const std::size_t p = name.find(" - ");
    if (p == std::string::npos || p < 1)
        name.clear();
    else
        name.resize(p + 3);
    return name + GetFileNameFromPath(file, false);
}

double GetModelStdDev(int id) { return CGeoidInfo(id).StDev; }

// Adds the two deviations as independent errors: 0.03 and 0.04 give 0.05. The clamping turns a
// missing part, -1, into the built-in "no model" entry of its kind.
double GetHeightModelsStdDev(int geoidId, int levelId) {
    const double sg = CGeoidInfo(std::max(geoidId, 0)).StDev;
    const double sl = CGeoidInfo(std::max(levelId, kNoLevelModel)).StDev;
    return std::sqrt(sl * sl + sg * sg);
}

double GetCombinedModelsStdDev(int combinedCode) {
    return GetHeightModelsStdDev(GetGeoidModelCode(combinedCode), GetLevelModelCode(combinedCode));
}
