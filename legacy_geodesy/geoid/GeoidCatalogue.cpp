// The model catalogue file "GEOIDMODELS.xml": reading one model by id and
// writing a user model into it.

#include "legacy_geodesy/geoid/GeoidCatalogue.h"
#include "legacy_geodesy/geoid/GeoidInfo.h"

#include "foundation/files/ProductFolders.h"
#include "foundation/logging/KLog.h"
#include "foundation/text/StringUtils.h"
#include "legacy_geodesy/geoid/GeoidVocabulary.h"
#include "legacy_geodesy/shifts/FileLookup.h"
#include "platform/xml/Markup.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

namespace {

// Moves geoid and level model descriptions between an XML catalogue and CGeoidInfo. Loading finds
// the catalogue, joins its lines, enters the root element and walks the models until one has the
// object's id, then fills the members child by child. Storing works on the raw text instead: a
// hand-built block is spliced in before a marker comment, and the whole text then replaces the
// target file, so the rest of the catalogue keeps its layout. Both writers must emit the children
// in the order in which ReadModelElement looks for them.
constexpr const char* kRoot = "GEOIDMODELS";
constexpr const char* kGeoidElement = "GeoidModel";
constexpr const char* kLevelElement = "LevelModel";
// Only the start of each marker comment is given, so whatever follows the number may vary. The
// spelling and spacing up to there must match the catalogue exactly, or no user model can be
// inserted.
constexpr const char* kGeoidMarker = "<!-- GEOID_LINES = 900";
constexpr const char* kLevelMarker = "<!-- LEVEL_LINES = 1900";
constexpr std::int32_t kSharedGeodesyFolder = 27;

// These two ranges decide both whether a model may be written and which element and marker it
// gets: 150 becomes a GeoidModel, 1150 a LevelModel, and 200 is refused.
bool IsUserGeoidId(int id) { return id >= 100 && id <= 199; }
bool IsUserLevelId(int id) { return id >= 1100 && id <= 1199; }

// The text's leading decimal number; 0 when it holds none (hexadecimal,
// "nan" and "inf" are no numbers).
double DecimalOrZero(const std::string& text) {
    double value = 0.0;
    if (Orv::read_decimal(text.data(), text.data() + text.size(), value) == nullptr) return 0.0;
    return value;
}

}  // namespace

// Text that gives no number and a number outside 32 bits both yield 0, so a caller cannot tell
// them from a real 0. 2147483648, for example, becomes 0 and is not wrapped to a negative id.
int GeoidCatalogueInteger(const std::string& text) {
    std::int64_t value = 0;
    if (Orv::read_decimal_integer(text.data(), text.data() + text.size(), value) == nullptr) return 0;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) return 0;
    return static_cast<int>(value);
}

namespace {

// Each input character is looked at once, so the ampersands put in here are not escaped again: A&B
// becomes A&amp;B. Only the text writer needs this; AddToDocument hands its values over unescaped.
std::string Escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '\'': out += "&apos;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// A comment may not hold "--": each becomes "- -" until none is left.
std::string CommentSafe(std::string text) {
    // The search resumes at the place just changed, because a replacement can leave a new pair
    // behind it: "---" becomes "- --" and then "- - -". Every step separates two hyphens, so the
    // loop ends.
    for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at))
        text.replace(at, 2, "- -");
    return text;
}

std::string Fixed(const char* format, double value) {
    // Large enough for any double: the greatest has 309 digits before the point, which with sign,
    // point and six decimals makes 317 characters.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Searches onward from the document's current position, so the root must have been entered first.
// On success the position stays on the element found.
bool ModelElementWithId(Orv::Platform::CMarkup& document, const char* element, int id) {
    while (document.FindElem(element))
        if (GeoidCatalogueInteger(document.GetAttrib("id")) == id) return true;
    return false;
}

}  // namespace

std::string GeoidCataloguePath() { return FindFileInSearchPaths(kGeoidCatalogueName, ""); }

// The file written need not be the one GeoidCataloguePath finds; WriteToCatalogue therefore
// carries the complete text over. An empty result means that there is no folder to write to.
std::string GeoidCatalogueWritePath() {
    std::string folder;
    if (!Orv::GetProductFolder(kSharedGeodesyFolder, folder, true, false) || folder.empty()) return {};
    const std::filesystem::path geoid = std::filesystem::path(folder) / "Geoid";
    std::error_code ec;
    // The error code is not consulted; the directory test that follows decides, which covers both
    // a folder that already existed and one that could not be made.
    std::filesystem::create_directories(geoid, ec);
    if (!std::filesystem::is_directory(geoid, ec)) return {};
    return (geoid / kGeoidCatalogueName).string();
}

bool ReadGeoidCatalogueText(const std::string& path, std::string& text, bool joinLines) {
    text.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;  // no catalogue: no message
    if (!joinLines) {
        // The last, partial read sets the fail state but still delivers bytes, hence the count
        // test in the loop. A file of 150000 bytes arrives as 65536, 65536 and 18928; the next
        // read delivers none and ends the loop.
        char buffer[65536];
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0) text.append(buffer, static_cast<std::size_t>(in.gcount()));
    } else {
        // Lines joined without their terminators: element texts never hold a line break.
        std::string line;
        while (std::getline(in, line)) {
            // The stream is binary, so the carriage return of a CR LF line end is still there and
            // would otherwise end up in the joined text.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            text += line;
        }
    }
    // Reaching the end of the file sets the fail state too, so only the bad state tells a real
    // read error. An empty file counts as read.
    if (!in.bad()) return true;
    // Drops what was read before the error, so that a caller cannot parse or write back a partial
    // catalogue.
    text.clear();
    const std::string message = "The file " + path + " could not be read.";
    KLog::LogEx(1, KLog::Error, "%s", message.c_str());
    return false;
}

// On success the position is inside the root and before its first child, which is where the model
// searches have to start.
bool EnterGeoidCatalogue(Orv::Platform::CMarkup& document, const std::string& text) {
    return document.SetDoc(text) && document.FindElem(kRoot) && document.IntoElem();
}

int CGeoidInfo::LoadFromCatalogue() {
    std::string text;
    if (!ReadGeoidCatalogueText(GeoidCataloguePath(), text, true)) return 0;
    return LoadFromCatalogueText(text);
}

int CGeoidInfo::LoadFromCatalogueText(const std::string& text) {
    Orv::Platform::CMarkup document;
    if (!EnterGeoidCatalogue(document, text)) return 0;
    // 999 lies between the geoid codes (to 998) and the level codes (1000
    // on): no model has it, whatever a catalogue holds under it.
    if (id == 999 || id >= 1999) return 0;
    const bool level = id > 999;
    while (document.FindElem(level ? kLevelElement : kGeoidElement)) {
        const int elementId = GeoidCatalogueInteger(document.GetAttrib("id"));
        // A geoid element with the right id but an unusable status does not end the search: a
        // later usable element with the same id is still taken.
        const int elementStatus = ParseModelStatus(document.GetAttrib("status"));
        // Every level model is taken; a geoid model only when it may be used.
        if (elementId != id || (!level && !IsUsableStatus(elementStatus))) continue;
        document.IntoElem();
        status = elementStatus;
        ReadModelElement(document);
        document.OutOfElem();
        return 1;
    }
    return 0;
}

int CGeoidInfo::ReadModelElement(Orv::Platform::CMarkup& document) {
    // Each child is looked for after the last one found: a child out of this
    // order is not read, a missing one leaves its member.
    const auto text = [&document](const char* name, std::string& member) {
        if (document.FindElem(name)) member = document.GetData();
    };
    const auto code = [&document](const char* name, std::int32_t& member, int (*parse)(const std::string&)) {
        if (document.FindElem(name)) member = parse(document.GetData());
    };
    // The member receives the result of the file search, not the name as it stands in the
    // catalogue.
    const auto file = [&document](const char* name, std::string& member) {
        if (document.FindElem(name)) member = FindFileInSearchPaths(document.GetData(), "");
    };
    // A missing element keeps the member's value, whereas an element whose text is no number sets
    // it to 0.
    const auto number = [&document](const char* name, double& member) {
        if (document.FindElem(name)) member = DecimalOrZero(document.GetData());
    };
    text("GeoidName", GeoidName);
    text("DatumName", DatumName);
    text("ShortName", ShortName);
    code("CalcOption", calcOption, ParseCalcOption);
    text("CalcFunction", CalcFunction);
    text("MinMaxFunction", MinMaxFunction);
    file("GeoidFile", GeoidFile);
    code("FileOption", fileOption, ParseFileOption);
    code("FileUnit", fileUnit, ParseFileUnit);
    code("FileType", fileType, ParseFileType);
    code("FileDatum", fileDatum, ParseFileDatum);
    file("GeoidData", GeoidData);
    code("DataOption", dataOption, ParseFileOption);
    code("DataField", dataField, GeoidCatalogueInteger);
    code("DataUnit", dataUnit, ParseFileUnit);
    code("DataType", dataType, ParseFileType);
    code("DataDatum", dataDatum, ParseFileDatum);
    text("Download", Download);
    text("Property", Property);
    text("Reference", Reference);
    number("Mask", Mask);
    number("Factor", Factor);
    number("Offset", Offset);
    number("StDev", StDev);
    return 1;
}

int CGeoidInfo::AddToCatalogue() const {
    const int source = GeoidModelSource();
    return source == 0 || source == 1 ? WriteToCatalogue() : 0;
}

// A result of 1 does not prove that something was written: ids outside the user ranges also give
// 1. The catalogue is read before the id is tested, so an unreadable one gives 0 for every id.
int CGeoidInfo::WriteToCatalogue() const {
    std::string text;
    if (!ReadGeoidCatalogueText(GeoidCataloguePath(), text, false)) return 0;
    if (!IsUserGeoidId(id) && !IsUserLevelId(id)) return 1;  // only user models are written
    if (InsertIntoCatalogueText(text) == 0) return 0;
    const std::string target = GeoidCatalogueWritePath();
    if (target.empty()) return 0;
    return WriteGeoidCatalogueText(target, text) ? 1 : 0;
}

bool WriteGeoidCatalogueText(const std::string& target, const std::string& text) {
    // The new catalogue is written in full beside the old one and then takes
    // its place, so a failed write or a crash never leaves a cut catalogue.
    const std::string temporary = target + "." + std::to_string(::getpid()) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closing flushes the buffered bytes, so a full disk may show only here; the stream is
        // therefore tested after the close and not before.
        out.close();
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(temporary, ec);
            return false;
        }
    }
    std::error_code ec;
    // The temporary file lies in the target's own folder, so the rename stays within one directory
    // and needs no copying.
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

// Changes the text only when it returns 1. A foreign id, a missing marker or an id already present
// leaves it as it was.
int CGeoidInfo::InsertIntoCatalogueText(std::string& text) const {
    const bool geoid = IsUserGeoidId(id);
    if (!geoid && !IsUserLevelId(id)) return 0;
    const std::size_t at = text.find(geoid ? kGeoidMarker : kLevelMarker);
    if (at == std::string::npos) return 0;
    const char* element = geoid ? kGeoidElement : kLevelElement;
    {
        // The reader takes the first element of an id: a second one would
        // never be seen.
        Orv::Platform::CMarkup document;
        if (EnterGeoidCatalogue(document, text) && ModelElementWithId(document, element, id)) return 0;
    }
    // Puts the value in as given, so free text must come through Escaped; the keywords and
    // formatted numbers are passed directly.
    const auto line = [](const char* name, const std::string& value) {
        return std::string("\t\t<") + name + ">" + value + "</" + name + ">\n";
    };
    std::string block = "<!-- User created model \"" + CommentSafe(GeoidName) + "\" -->\n";
    block += std::string("\t<") + element + " id=\"" + std::to_string(id) + "\" status=\"enabled\">\n";
    block += line("GeoidName", Escaped(GeoidName));
    block += line("DatumName", Escaped(DatumName));
    block += line("ShortName", Escaped(ShortName));
    block += line("CalcOption", CalcOptionKeyword(calcOption));
    block += line("CalcFunction", Escaped(CalcFunction));
    block += line("MinMaxFunction", Escaped(MinMaxFunction));
    block += line("GeoidFile", Escaped(GeoidFile));
    block += line("FileOption", FileOptionKeyword(fileOption));
    block += line("FileUnit", FileUnitKeyword(fileUnit));
    block += line("FileType", FileTypeKeyword(fileType));
    block += line("FileDatum", FileDatumKeyword(fileDatum));
    block += line("GeoidData", Escaped(GeoidData));
    block += line("DataOption", FileOptionKeyword(dataOption));
    block += line("DataUnit", FileUnitKeyword(dataUnit));
    block += line("DataType", FileTypeKeyword(dataType));
    block += line("DataDatum", FileDatumKeyword(dataDatum));
    block += line("Download", Escaped(Download));
    block += line("Property", Escaped(Property));
    block += line("Reference", Escaped(Reference));
    // Three decimals are kept here but six in AddToDocument: 0.12345 is stored as 0.123 here and
    // as 0.123450 there.
    block += line("Mask", Fixed("%.3f", Mask));
    block += line("Factor", Fixed("%.3f", Factor));
    block += line("Offset", Fixed("%.3f", Offset));
    block += line("StDev", Fixed("%.3f", StDev));
    // The block goes in directly before the marker and takes over the indentation already standing
    // there; the closing tab indents the marker anew. A later model lands after the earlier ones.
    block += std::string("\t</") + element + ">\n\t";
    text.insert(at, block);
    return 1;
}

// Adds the model at the document's current position, without looking for an existing element of
// the same id. The position is left inside the new element, so a caller must step out before
// adding a sibling.
int CGeoidInfo::AddToDocument(Orv::Platform::CMarkup& document) const {
    const bool geoid = IsUserGeoidId(id);
    if (!geoid && !IsUserLevelId(id)) return 0;
    if (!document.AddElem(geoid ? kGeoidElement : kLevelElement) || !document.SetAttrib("id", id) ||
        !document.SetAttrib("status", "enabled"))
        return 0;
    document.IntoElem();
    const std::pair<const char*, std::string> children[] = {
        {"GeoidName", GeoidName},
        {"DatumName", DatumName},
        {"ShortName", ShortName},
        {"CalcOption", CalcOptionKeyword(calcOption)},
        {"CalcFunction", CalcFunction},
        {"MinMaxFunction", MinMaxFunction},
        {"GeoidFile", GeoidFile},
        {"FileOption", FileOptionKeyword(fileOption)},
        {"FileUnit", FileUnitKeyword(fileUnit)},
        {"FileType", FileTypeKeyword(fileType)},
        {"FileDatum", FileDatumKeyword(fileDatum)},
        {"GeoidData", GeoidData},
        {"DataOption", FileOptionKeyword(dataOption)},
        {"DataUnit", FileUnitKeyword(dataUnit)},
        {"DataType", FileTypeKeyword(dataType)},
        {"DataDatum", FileDatumKeyword(dataDatum)},
        {"Download", Download},
        {"Property", Property},
        {"Reference", Reference},
        {"Mask", Fixed("%f", Mask)},
        {"Factor", Fixed("%f", Factor)},
        {"Offset", Fixed("%f", Offset)},
        {"StDev", Fixed("%f", StDev)},
    };
    // The results of these calls are not checked: once the element and its attributes exist, the
    // method returns 1.
    for (const auto& [name, value] : children) document.AddElem(name, value);
    return 1;
}
