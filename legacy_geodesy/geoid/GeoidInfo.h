#pragma once
// The description of one geoid model (ids below 999) or level model (1000 to
// 1998; 999 is no model's id): names, how heights are computed, the model's source data and model
// file with their format, unit, value type and datum, the entry names of a
// plug-in library, mask, scale, offset and standard deviation, and the
// model's area with the grid size derived from it.
//
// A description is filled by id from the five built-in descriptions (0, 1,
// 900, 1000, 1900), else from the model source: geo2's geoid model registry
// (the source in force) or the model catalogue file "GEOIDMODELS.xml". A
// failed load leaves the default description (id 0), which callers detect
// with IsId. Only declarations of geo2 here.

#include "foundation/system/ObjectRoot.h"

#include <cstdint>
#include <string>

namespace Orv::geo2 {
class grid_model_parameters;
namespace wkt {
class geoid_model_info;
}
}  // namespace Orv::geo2

namespace Orv::Platform {
class CMarkup;
}

class CProjectSettings;

// Where descriptions come from: 1 geo2's geoid model registry (in force), 0
// the catalogue file; any other value makes every load by source fail.
// Read at each load.
int GeoidModelSource();
// Puts another source in (tests and tools that read a catalogue); gives the
// previous one.
int SetGeoidModelSource(int source);

// The catalogue file's name, as it is looked up and written.
inline constexpr const char* kGeoidCatalogueName = "GEOIDMODELS.xml";
// The catalogue to read: the first search folder's "Geoid" sub-folder that
// holds it, else the bare name (the current directory).
std::string GeoidCataloguePath();
// Where user models are written: the shared geodesy data folder's "Geoid"
// sub-folder (made when missing); "" when that folder cannot be made.
std::string GeoidCatalogueWritePath();

// A class-library object: of the root's virtual operations only the
// destructor is its own.
class CGeoidInfo : public Orv::ObjectRoot {
public:
    // The default description (Reset).
    CGeoidInfo();
    // LoadById(id).
    explicit CGeoidInfo(int id);
    // Reset, then SetFromGridModel with the grid model parameters.
    explicit CGeoidInfo(const Orv::geo2::grid_model_parameters& parameters);
    // The same with what geo2 derives from a registry entry.
    explicit CGeoidInfo(const Orv::geo2::wkt::geoid_model_info& model);
    CGeoidInfo(const CGeoidInfo& other);
    CGeoidInfo& operator=(const CGeoidInfo& other);
    ~CGeoidInfo() override = default;

    // Every member to its default, then UpdateGridSize.
    void Reset();
    // rows, columns and nodes from the area; -999 while a step is not positive.
    void UpdateGridSize();
    // Reset; ids below 0 stop there. Built-in ids take the built-in
    // description; others load from the model source, then the model file's
    // header is read. A failed load leaves the default description.
    void LoadById(int id);
    // The current id from the model source: 1 LoadFromGeo2, 0 LoadFromCatalogue, other 0.
    int LoadFromSource();
    // The registry entry of the current id; 0 when there is none.
    int LoadFromGeo2();
    // The catalogue element of the current id; 0 when there is none, for the
    // id 999, or when the catalogue cannot be read.
    int LoadFromCatalogue();
    // The same over catalogue text already read (lines joined).
    int LoadFromCatalogueText(const std::string& text);
    // The children of the model element the document is inside; always 1.
    int ReadModelElement(Orv::Platform::CMarkup& document);
    // Area limits and grid layout values from the model file's header; 1
    // when the header was taken.
    int ReadFileHeader();
    void SetFromGridModel(const Orv::geo2::grid_model_parameters& parameters);

    bool IsId(int id) const { return id == this->id; }
    // False for ids outside the model ranges; a named model file that does
    // not exist makes the description invalid (status 3) and gives false;
    // else whether the status is fixed or enabled.
    bool IsAvailable();
    // The model file: project file models (calc options 31, 32) search the
    // path in the project and search folders, others GeoidFile in the search
    // folders; the path becomes the file found. False, the path left as the
    // given one (respectively GeoidFile), when it does not exist.
    bool FindModelFile(std::string& path, const CProjectSettings* settings) const;

    // Writes a user model (ids 100..199 and 1100..1199) into the catalogue.
    // AddToCatalogue: WriteToCatalogue with model source 0 or 1, else 0.
    int AddToCatalogue() const;
    // 1 when the catalogue could be read and, for a user model, rewritten
    // with the model inserted (1 also when nothing is to be written because
    // the id is no user model id); 0 when the catalogue cannot be read, the
    // model cannot be inserted, or the new catalogue cannot be written. The
    // old catalogue stays whole until the new one has been written in full.
    int WriteToCatalogue() const;
    // Inserts the user model block before the marker comment of its kind; 0,
    // text unchanged, for other ids, a missing marker or an id the text holds already.
    int InsertIntoCatalogueText(std::string& text) const;
    // Adds the model element after the document's current element and enters
    // it; 0 for other ids or when the element cannot be added.
    int AddToDocument(Orv::Platform::CMarkup& document) const;

    std::int32_t status;  // 0 fixed, 1 enabled, 2 disabled, 3 invalid
    std::int32_t id;
    std::int32_t calcOption;
    std::int32_t dataOption;
    std::int32_t dataField;
    std::int32_t dataUnit;
    std::int32_t dataType;
    std::int32_t dataDatum;
    std::int32_t fileOption;
    std::int32_t fileUnit;
    std::int32_t fileType;
    std::int32_t fileDatum;
    // The names of these are the element names of the catalogue.
    std::string GeoidName;
    std::string DatumName;
    std::string ShortName;
    std::string GeoidData;
    std::string GeoidFile;
    std::string CalcFunction;
    std::string MinMaxFunction;
    std::string Download;
    std::string Property;
    std::string Reference;
    double Mask;
    double Factor;
    double Offset;
    double StDev;
    // Axis 1 is latitude (or the first grid coordinate), axis 2 longitude.
    double min1;
    double max1;
    double step1;
    double min2;
    double max2;
    double step2;
    std::int32_t rows;
    std::int32_t columns;
    std::int32_t nodes;
    // Grid layout read from the model file's header.
    std::int32_t storageOrder;
    std::int32_t originCorner;
    std::int32_t valueType;
    std::int32_t byteOrder;

private:
    void CopyFrom(const CGeoidInfo& other);
};

// True for exactly 0, 1, 900, 1000 and 1900.
bool IsBuiltInModelId(int id);
// The built-in description of the id; the default one (id 0) for others.
CGeoidInfo GetBuiltInInfo(int id);

// The codes SetFromGridModel takes from geo2's grid model parameters.
int CalcOptionFromGridModel(Orv::geo2::grid_model_parameters parameters);
int FileOptionFromGridModel(Orv::geo2::grid_model_parameters parameters);
int FileUnitFromGridModel(Orv::geo2::grid_model_parameters parameters);
int FileTypeFromGridModel(Orv::geo2::grid_model_parameters parameters);
int FileDatumFromGridModel(Orv::geo2::grid_model_parameters parameters);
