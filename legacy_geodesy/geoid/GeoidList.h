#pragma once
// The descriptions of all geoid models and all level models of the model
// source, filtered and handed out id by id; and the plain functions that
// fill selection lists with model names, give names and standard
// deviations by id, and list the model files of a folder.

#include "foundation/system/ObjectRoot.h"
#include "legacy_geodesy/geoid/GeoidInfo.h"

#include <cstddef>
#include <string>
#include <vector>

class IComboBoxControl;

// Model kinds of a list.
inline constexpr int kGeoidModelKind = 0;
inline constexpr int kLevelModelKind = 1;
inline constexpr int kHeightModelKind = 2;  // both

// A class-library object: of the root's virtual operations only the
// destructor is its own.
class CGeoidList : public Orv::ObjectRoot {
public:
    // Loads from the model source (1: geo2's registry, refreshed first; 0:
    // the catalogue; other: nothing), then ApplyFilters.
    // firstIdOption: above 0 (and above 1) skips the first (two) geoid
    // entries, above 1000 the first level entry. selectedId >= 0 keeps of the
    // geoid entries only the fixed ones and that id. availableOnly keeps only
    // models whose files exist.
    CGeoidList(int kind, int firstIdOption, int selectedId, int availableOnly);
    ~CGeoidList() override = default;
    CGeoidList(const CGeoidList&) = default;
    CGeoidList& operator=(const CGeoidList&) = default;

    // The constructor's load without the filters, appending; 0 for a model
    // source other than 0 and 1.
    int Load();
    // The same load under the name the descriptions use (CGeoidInfo::LoadFromSource).
    int LoadFromSource() { return Load(); }
    // The built-in 0 and 1, the registry's geoid models, 900; the built-in
    // 1000, the registry's level models, 1900. Always 1.
    int LoadFromGeo2();
    // The description of each model element of the catalogue; 0 when the
    // catalogue cannot be read.
    int LoadFromCatalogue();
    void ApplyFilters();

    // The first id of the kind, -1 when there is none.
    int GetFirstId();
    // The next id, -1 at the end. Kind 2 gives the geoid ids, then the level
    // ids from the second one on.
    int GetNextId();
    bool IsValidId(int id) const { return id >= 0; }
    // The IsAvailable of the first entry with the id; false without one.
    bool IsModelAvailable(int id);
    void Clear();

    const std::vector<CGeoidInfo>& GeoidEntries() const { return geoid_; }
    const std::vector<CGeoidInfo>& LevelEntries() const { return level_; }

private:
    int kind_;
    int firstIdOption_;
    int selectedId_;
    int availableOnly_;
    std::vector<CGeoidInfo> geoid_;
    std::vector<CGeoidInfo> level_;
    // Positions in the entries; the size is the end.
    std::size_t geoidCursor_ = 0;
    std::size_t levelCursor_ = 0;
};

// Model source 1: geo2's registry holds entries; 0: the catalogue exists.
bool IsGeoidModelSourceAvailable();

// The fill functions empty the box, then add one item per model id of the
// list (its DatumName with useDatumName, else its ShortName) with the id as
// item data; a box left empty gets a text saying so with item data -1.
// False for a null box or a box left without items.
bool FillGeoidModelComboBox(IComboBoxControl* box, int firstIdOption, int selectedId, int availableOnly,
                            int useDatumName);
bool FillLevelModelComboBox(IComboBoxControl* box, int firstIdOption, int selectedId, int availableOnly,
                            int useDatumName);
bool FillHeightModelComboBox(IComboBoxControl* box, int firstIdOption, int selectedId, int availableOnly,
                             int useDatumName);
// Both kinds without the built-in geoid model 0, only models of that file format.
bool FillHeightModelComboBoxByFormat(IComboBoxControl* box, int format, int selectedId, int availableOnly,
                                     int useDatumName);
// Combined model codes: the geoid models, or the level models when a level
// part is above 1000.
bool FillCombinedModelComboBox(IComboBoxControl* box, int optionCode, int selectedCode, int availableOnly,
                               int useDatumName);
// The one item of model 0 (1000) with item data 0 (1000).
bool FillNoGeoidModelComboBox(IComboBoxControl* box, int useDatumName);
// The same for a box at hand.
bool FillNoGeoidModelComboBox(IComboBoxControl& box, int useDatumName);
bool FillNoLevelModelComboBox(IComboBoxControl* box, int useDatumName);
// The files of the folder ("" the current directory) with each extension,
// extension by extension in name order, as full paths or as names, with
// item data 1, 2, ...
bool FillModelFileComboBox(IComboBoxControl* box, const std::string& folder, const std::vector<std::string>& extensions,
                           int fullPath);

std::string GetGeoidModelDatumName(int id);
std::string GetGeoidModelShortName(int id);
std::string GetModelName(int id, int useDatumName);
// The name up to and including its " - ", then the file name of the path;
// the name alone for an empty path.
std::string GetModelNameWithFile(int id, const std::string& file, int useDatumName);
double GetModelStdDev(int id);
// sqrt(level StDev^2 + geoid StDev^2); a geoid id below 0 counts as 0, a
// level id below 1000 as 1000.
double GetHeightModelsStdDev(int geoidId, int levelId);
double GetCombinedModelsStdDev(int combinedCode);
