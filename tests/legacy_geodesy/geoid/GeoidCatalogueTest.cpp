/*
 * Tests how geoid and level models are read from the XML catalogue and how user models are added
 * to it. Most tests build a catalogue text, place it in a temporary world of folders or pass it
 * directly, and then compare the members of a loaded model or the exact bytes written. Reading and
 * writing are also run in sequence, so that a model written must load again with the same codes.
 * The model source is a setting outside the objects, so a test that changes it sets it back to 0
 * before its later loads.
 */
#include "legacy_geodesy/geoid/GeoidCatalogue.h"
#include "legacy_geodesy/geoid/GeoidInfo.h"

#include "foundation/settings/OrvRegistry.h"
#include "legacy_geodesy/geoid/GeoidVocabulary.h"
#include "platform/xml/Markup.h"
#include "tests/legacy_geodesy/support/GeoidTestWorld.h"
#include "tests/project/support/LogCapture.h"

#include <expat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using LegacyTest::CatalogueText;
using LegacyTest::GeoidTestWorld;

// Geoid models, each showing one reading rule.
const char* const kGeoidModels =
    "\t<GeoidModel id=\"20\" status=\"fixed\">\r\n"
    "\t\t<StDev>0.5</StDev>\r\n"
    "\t\t<GeoidName>Out of order</GeoidName>\r\n"
    "\t\t<ShortName>OOO</ShortName>\r\n"
    "\t\t<DatumName>after ShortName</DatumName>\r\n"
    "\t</GeoidModel>\r\n"
    "\t<GeoidModel id=\"21\" status=\"disabled\"><GeoidName>Disabled</GeoidName></GeoidModel>\r\n"
    "\t<GeoidModel id=\"22\" status=\"invalid\"><GeoidName>Invalid</GeoidName></GeoidModel>\r\n"
    "\t<!-- a comment between models -->\r\n"
    "\t<Other id=\"23\"/>\r\n"
    "\t<GeoidModel id=\"23\" status=\"Enabled\">\r\n"
    "\t\t<GeoidName><![CDATA[A <b> & &amp; c]]></GeoidName>\r\n"
    "\t\t<DatumName>A&amp;B &lt;x&gt; &quot;q&quot; &apos;s</DatumName>\r\n"
    "\t\t<ShortName>Multi\r\n"
    "line</ShortName>\r\n"
    "\t\t<CalcOption>kgf</CalcOption>\r\n"
    "\t\t<CalcFunction>height</CalcFunction>\r\n"
    "\t\t<MinMaxFunction>limits</MinMaxFunction>\r\n"
    "\t\t<GeoidFile>C:\\models\\present.gtx</GeoidFile>\r\n"
    "\t\t<FileOption>XXDYYD</FileOption>\r\n"
    "\t\t<FileUnit>meters</FileUnit>\r\n"
    "\t\t<FileType>binary</FileType>\r\n"
    "\t\t<FileDatum>ITRF</FileDatum>\r\n"
    "\t\t<GeoidData>absent.dat</GeoidData>\r\n"
    "\t\t<DataOption>kgf</DataOption>\r\n"
    "\t\t<DataField>12</DataField>\r\n"
    "\t\t<DataUnit>seconds</DataUnit>\r\n"
    "\t\t<DataType>TEXT</DataType>\r\n"
    "\t\t<DataDatum>ITRF2014</DataDatum>\r\n"
    "\t\t<Download>http://example.org/?a=1&amp;b=2</Download>\r\n"
    "\t\t<Property>p \x80\xb0\xff</Property>\r\n"
    "\t\t<Reference>r</Reference>\r\n"
    "\t\t<Mask>-9999.5</Mask>\r\n"
    "\t\t<Factor>1.5e2</Factor>\r\n"
    "\t\t<Offset>0.25</Offset>\r\n"
    "\t\t<StDev>0.07</StDev>\r\n"
    "\t</GeoidModel>\r\n"
    "\t<GeoidModel id=\"24\" status=\"enabled\">\r\n"
    "\t\t<GeoidName>mixed <i>text</i></GeoidName>\r\n"
    "\t\t<CalcOption>pro</CalcOption><FileOption>pro</FileOption>\r\n"
    "\t\t<FileDatum>itrf</FileDatum><DataField>x</DataField><DataDatum>NAD27</DataDatum>\r\n"
    "\t\t<Mask>0x10</Mask><Factor>nan</Factor><Offset>inf</Offset><StDev>abc</StDev>\r\n"
    "\t</GeoidModel>\r\n"
    "\t<GeoidModel id=\"24\" status=\"enabled\"><GeoidName>Second of its id</GeoidName></GeoidModel>\r\n"
    "\t<GeoidModel status=\"enabled\"><GeoidName>No id</GeoidName></GeoidModel>\r\n"
    "\t<GeoidModel id=\"25\"><GeoidName>No status</GeoidName></GeoidModel>\r\n";

// Level models are found whatever their status, unlike the geoid models above. The last one has an
// id that belongs to no level model, so its element name alone must not make it loadable.
const char* const kLevelModels =
    "\t<LevelModel id=\"1002\" status=\"disabled\"><GeoidName>Disabled level</GeoidName></LevelModel>\r\n"
    "\t<LevelModel id=\"1003\"><GeoidName>Level without status</GeoidName></LevelModel>\r\n"
    "\t<LevelModel id=\"1004\" status=\"enabled\"><GeoidName>Level</GeoidName><Factor>2</Factor></LevelModel>\r\n"
    "\t<LevelModel id=\"999\" status=\"fixed\"><GeoidName>Level 999</GeoidName></LevelModel>\r\n";

// Loads through the catalogue directly, whatever the model source, and passes on the return value
// if asked. The id has to be set first because the load looks for the object's own id. The
// constructor taking an id is the other way in, but gives no result.
CGeoidInfo FromCatalogue(int id, int* result = nullptr) {
    CGeoidInfo info;
    info.id = id;
    const int r = info.LoadFromCatalogue();
    if (result != nullptr) *result = r;
    return info;
}

// A user model with every member set.
CGeoidInfo UserModel(int id, const std::string& name) {
    // status and dataField keep their defaults: the written block says "enabled" by itself and has
    // no DataField element.
    CGeoidInfo info;
    info.id = id;
    info.GeoidName = name;
    info.DatumName = "Datum " + name;
    info.ShortName = "Short";
    // The codes pair with the keywords in ExpectedBlock: 11 is "spline", 28 "gtx", 0 "degrees",
    // 0x8000 "binary" and -3 "GRS80". For the data file 10 is "lldlld", 1 "seconds", 0x4000
    // "text", and datum 0 is written as an empty element.
    info.calcOption = 11;
    info.CalcFunction = "";
    info.MinMaxFunction = "";
    info.GeoidFile = "user.gtx";
    info.fileOption = 28;
    info.fileUnit = 0;
    info.fileType = 0x8000;
    info.fileDatum = -3;
    info.GeoidData = "user.txt";
    info.dataOption = 10;
    info.dataUnit = 1;
    info.dataType = 0x4000;
    info.dataDatum = 0;
    info.Download = "";
    info.Property = "";
    info.Reference = "ref";
    info.Mask = -999.0;
    info.Factor = 1.0;
    // Four decimals, so that the two writers differ: the text block rounds to 0.251, AddToDocument
    // keeps 0.250600.
    info.Offset = 0.2506;
    info.StDev = 0.05;
    return info;
}

// The block as inserted just before a marker. It starts without a tab because the marker's own tab
// already stands there, and ends with a tab for the marker to follow. The name comes in two forms:
// commentName as it must appear in the comment, name already escaped for element text. The caller
// does both conversions, so the expectation does not depend on the code under test.
std::string ExpectedBlock(const char* element, int id, const std::string& commentName, const std::string& name) {
    return "<!-- User created model \"" + commentName + "\" -->\n\t<" + element + " id=\"" + std::to_string(id) +
           "\" status=\"enabled\">\n"
           "\t\t<GeoidName>" + name + "</GeoidName>\n"
           "\t\t<DatumName>Datum " + name + "</DatumName>\n"
           "\t\t<ShortName>Short</ShortName>\n"
           "\t\t<CalcOption>spline</CalcOption>\n"
           "\t\t<CalcFunction></CalcFunction>\n"
           "\t\t<MinMaxFunction></MinMaxFunction>\n"
           "\t\t<GeoidFile>user.gtx</GeoidFile>\n"
           "\t\t<FileOption>gtx</FileOption>\n"
           "\t\t<FileUnit>degrees</FileUnit>\n"
           "\t\t<FileType>binary</FileType>\n"
           "\t\t<FileDatum>GRS80</FileDatum>\n"
           "\t\t<GeoidData>user.txt</GeoidData>\n"
           "\t\t<DataOption>lldlld</DataOption>\n"
           "\t\t<DataUnit>seconds</DataUnit>\n"
           "\t\t<DataType>text</DataType>\n"
           "\t\t<DataDatum></DataDatum>\n"
           "\t\t<Download></Download>\n"
           "\t\t<Property></Property>\n"
           "\t\t<Reference>ref</Reference>\n"
           "\t\t<Mask>-999.000</Mask>\n"
           "\t\t<Factor>1.000</Factor>\n"
           "\t\t<Offset>0.251</Offset>\n"
           "\t\t<StDev>0.050</StDev>\n"
           "\t</" + element + ">\n\t";
}

}  // namespace

TEST(GeoidCatalogue, ReadingRules) {
    GeoidTestWorld world(0);
    // The catalogue names this file with a folder of another system, C:\models; the load must
    // still end at the path returned here.
    const std::string present = world.ModelFile("present.gtx");
    world.WriteCatalogue(CatalogueText(kGeoidModels, kLevelModels));

    // Children out of order: only those after the last one found are read.
    const CGeoidInfo outOfOrder(20);
    // GeoidName, DatumName and ShortName are looked for in that order, each search going on from
    // the last find. DatumName stands last in this model, so ShortName has been passed by then and
    // keeps its default, and StDev stands before all of them.
    EXPECT_EQ(outOfOrder.id, 20);
    EXPECT_EQ(outOfOrder.GeoidName, "Out of order");
    EXPECT_EQ(outOfOrder.DatumName, "after ShortName");
    EXPECT_EQ(outOfOrder.ShortName, "Horizontal Datum");
    EXPECT_EQ(outOfOrder.StDev, 0.0);

    const CGeoidInfo all(23);
    // The status was written "Enabled", so case does not matter here, nor for "XXDYYD" and "TEXT"
    // below.
    EXPECT_EQ(all.status, 1);
    EXPECT_EQ(all.GeoidName, "A <b> & &amp; c");  // a CDATA section as it stands
    EXPECT_EQ(all.DatumName, "A&B <x> \"q\" 's");
    EXPECT_EQ(all.ShortName, "Multiline");  // lines are joined without their terminators
    // The same keyword has a code per element: "kgf" is 32 as CalcOption and 42 as DataOption.
    EXPECT_EQ(all.calcOption, 32);
    EXPECT_EQ(all.CalcFunction, "height");
    EXPECT_EQ(all.MinMaxFunction, "limits");
    EXPECT_EQ(all.GeoidFile, present);  // found in the search folders
    EXPECT_EQ(all.fileOption, 25);
    EXPECT_EQ(all.fileUnit, 2);
    EXPECT_EQ(all.fileType, 0x8000);
    // "ITRF" gives -2, while "ITRF2014" as DataDatum below gives -3.
    EXPECT_EQ(all.fileDatum, -2);
    EXPECT_EQ(all.GeoidData, "absent.dat");  // not found: the bare name
    EXPECT_EQ(all.dataOption, 42);
    EXPECT_EQ(all.dataField, 12);
    EXPECT_EQ(all.dataUnit, 1);
    EXPECT_EQ(all.dataType, 0x4000);
    EXPECT_EQ(all.dataDatum, -3);
    EXPECT_EQ(all.Download, "http://example.org/?a=1&b=2");
    EXPECT_EQ(all.Property, "p \x80\xb0\xff");  // 8-bit text byte for byte
    EXPECT_EQ(all.Reference, "r");
    EXPECT_DOUBLE_EQ(all.Mask, -9999.5);
    // An exponent is accepted: 1.5e2 is 150.
    EXPECT_DOUBLE_EQ(all.Factor, 150.0);
    EXPECT_DOUBLE_EQ(all.Offset, 0.25);
    EXPECT_DOUBLE_EQ(all.StDev, 0.07);

    // "pro" with the default extension; numbers that are no decimal numbers.
    const CGeoidInfo pro(24);
    EXPECT_EQ(pro.GeoidName, "");  // the text of an element with children; the first element of the id
    EXPECT_EQ(pro.calcOption, 32);
    EXPECT_EQ(pro.fileOption, 42);
    EXPECT_EQ(pro.fileDatum, -2);
    // A DataField that is present but no number gives 0; a missing one gives -1, as the read-back
    // tests show.
    EXPECT_EQ(pro.dataField, 0);
    // A datum keyword that is not known, here NAD27, gives 0.
    EXPECT_EQ(pro.dataDatum, 0);
    // "0x10" is not read as 16, and "nan" and "inf" do not get through as values: text that is no
    // plain decimal number counts as 0.
    EXPECT_EQ(pro.Mask, 0.0);
    EXPECT_EQ(pro.Factor, 0.0);
    EXPECT_EQ(pro.Offset, 0.0);
    EXPECT_EQ(pro.StDev, 0.0);

    // A registry extension beginning "pro" makes "pro" the project file code.
    {
        // The same model 24 is loaded again, so the registry value is the one thing that changes
        // 32 and 42 into 31. Nothing in this test writes it back, so it holds for the loads below
        // as well.
        ASSERT_TRUE(CORVRegistry(kProductKavex8, kAreaCore).Write("ProjectGeoidFileExt", std::string("prox")));
        const CGeoidInfo project(24);
        EXPECT_EQ(project.calcOption, 31);
        EXPECT_EQ(project.fileOption, 31);
    }

    // What a load of one id must give. After a failed load the status is 0 and the name is the
    // default "Datum Ellipsoid".
    struct Found {
        int id;
        int result;  // of LoadFromCatalogue
        int status;
        const char* name;
    };
    const Found found[] = {
        {21, 0, 0, "Datum Ellipsoid"},        // a disabled geoid model is never found
        {22, 0, 0, "Datum Ellipsoid"},        // nor an invalid one
        {25, 0, 0, "Datum Ellipsoid"},        // nor one without status
        {0, 1, 1, "No id"},                   // an element without id reads as 0
        {1002, 1, 2, "Disabled level"},       // level models of every status
        {1003, 1, 3, "Level without status"},
        {1004, 1, 1, "Level"},
        {999, 0, 0, "Datum Ellipsoid"},       // no model's id, even under a level element
        {1999, 0, 0, "Datum Ellipsoid"},
        {30, 0, 0, "Datum Ellipsoid"},
    };
    for (const Found& f : found) {
        // Starts at a value no load is expected to return, so a result that was not stored shows
        // up.
        int result = -1;
        const CGeoidInfo info = FromCatalogue(f.id, &result);
        EXPECT_EQ(result, f.result) << f.id;
        EXPECT_EQ(info.status, f.status) << f.id;
        EXPECT_EQ(info.GeoidName, f.name) << f.id;
    }
    CGeoidInfo bySource;
    bySource.id = 1004;
    EXPECT_EQ(bySource.LoadFromSource(), 1);
    // LoadFromSource asks the model source first: with source 3 the same object, whose id is in
    // the catalogue, is no longer found. The constructor follows the source too.
    SetGeoidModelSource(3);
    EXPECT_EQ(bySource.LoadFromSource(), 0);
    EXPECT_FALSE(CGeoidInfo(1004).IsId(1004));
    // Set back before the checks below, which would otherwise fail because of the source and not
    // because of the models.
    SetGeoidModelSource(0);
    // The load by id resets on failure: the description of the id is gone.
    EXPECT_FALSE(CGeoidInfo(21).IsId(21));
    // A disabled level model still counts as found, so the object keeps its id.
    EXPECT_TRUE(CGeoidInfo(1002).IsId(1002));
    EXPECT_DOUBLE_EQ(CGeoidInfo(1004).Factor, 2.0);
}

TEST(GeoidCatalogue, CataloguesThatCannotBeRead) {
    GeoidTestWorld world(0);
    int result = -1;
    FromCatalogue(23, &result);
    EXPECT_EQ(result, 0);  // no catalogue

    // Apart from the first, these texts hold a model 23 with status "fixed", which a good
    // catalogue would deliver, so the refusal comes from the document. In the one cut short the
    // model's start tag is complete: finding the element is not enough, the whole text has to be
    // well formed. The zero byte is added as a character because a string literal would end there.
    const std::string texts[] = {
        "",
        "<GEOIDMODELS><GeoidModel id=\"23\" status=\"fixed\">",  // cut short
        "<OTHER><GeoidModel id=\"23\" status=\"fixed\"/></OTHER>",
        "<!DOCTYPE x [<!ENTITY e \"e\">]><GEOIDMODELS><GeoidModel id=\"23\" status=\"fixed\"/></GEOIDMODELS>",
        std::string("<GEOIDMODELS><GeoidModel id=\"23\" status=\"fixed\">") + '\0' + "</GeoidModel></GEOIDMODELS>",
    };
    for (const std::string& text : texts) {
        world.WriteCatalogue(text);
        const CGeoidInfo info = FromCatalogue(23, &result);
        EXPECT_EQ(result, 0) << text;
        EXPECT_EQ(info.status, 0);
    }

    // A catalogue that is found but cannot be read is reported; one that is
    // missing is not.
    std::filesystem::remove(world.CataloguePath());
    {
        // The inner braces end this capture before the second one begins, so the lines of the two
        // cases stay apart.
        LogCapture log;
        FromCatalogue(23, &result);
        EXPECT_TRUE(log.lines.empty());
    }
    // A directory in the file's place exists but has no text to read, which separates "found but
    // unreadable" from "missing".
    std::filesystem::create_directories(world.CataloguePath());
    LogCapture log;
    FromCatalogue(23, &result);
    EXPECT_EQ(result, 0);
    // Writing reads the catalogue first, so it meets the same error. Together with the load above
    // that makes the two log lines expected next.
    EXPECT_EQ(UserModel(150, "x").WriteToCatalogue(), 0);
    // An ASSERT, since the lines below index into the log.
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].first, KLog::Error);
    EXPECT_EQ(log.lines[0].second, "The file " + world.CataloguePath() + " could not be read.");
}

TEST(GeoidCatalogue, UserBlockByteForByte) {
    struct Case {
        int id;
        const char* element;
        const char* marker;
    };
    // One id from each family: 150 goes before the geoid marker, 1150 before the level marker. The
    // tab is part of the search text so that its place is known.
    const Case cases[] = {{150, "GeoidModel", "\t<!-- GEOID_LINES = 900"}, {1150, "LevelModel", "\t<!-- LEVEL_LINES = 1900"}};
    for (const Case& c : cases) {
        const std::string original = CatalogueText("", "");
        std::string text = original;
        ASSERT_EQ(UserModel(c.id, "Mine").InsertIntoCatalogueText(text), 1);
        const std::size_t at = original.find(c.marker) + 1;  // the marker's first character, after the tab
        // Everything before and after the insertion point must stay byte for byte, including the
        // line ends of the catalogue.
        EXPECT_EQ(text, original.substr(0, at) + ExpectedBlock(c.element, c.id, "Mine", "Mine") + original.substr(at));
    }
}

TEST(GeoidCatalogue, NamesWithMarkupCharacters) {
    GeoidTestWorld world(0);
    world.WriteCatalogue(CatalogueText("", ""));
    // Three names for three rules: an ampersand, which needs escaping in an element but not in a
    // comment; runs of hyphens, which XML forbids inside a comment; and bytes above 0x7F, which
    // must pass through unchanged.
    ASSERT_EQ(UserModel(150, "A&B").WriteToCatalogue(), 1);
    ASSERT_EQ(UserModel(151, "x--y---z").WriteToCatalogue(), 1);
    ASSERT_EQ(UserModel(152, "Caf\xe9 \x80 <1>").WriteToCatalogue(), 1);
    const std::string written = world.ReadCatalogue();
    // The comment keeps the bare ampersand while the element has the entity, hence the two name
    // arguments.
    EXPECT_NE(written.find(ExpectedBlock("GeoidModel", 150, "A&B", "A&amp;B")), std::string::npos);
    // The comment stays well formed; the element keeps the name as it is.
    EXPECT_NE(written.find(ExpectedBlock("GeoidModel", 151, "x- -y- - -z", "x--y---z")), std::string::npos);
    EXPECT_EQ(CGeoidInfo(150).GeoidName, "A&B");
    EXPECT_EQ(CGeoidInfo(151).GeoidName, "x--y---z");
    EXPECT_NE(written.find(ExpectedBlock("GeoidModel", 152, "Caf\xe9 \x80 <1>", "Caf\xe9 \x80 &lt;1&gt;")), std::string::npos);
    EXPECT_EQ(CGeoidInfo(152).GeoidName, "Caf\xe9 \x80 <1>");

    // The written file is XML as it stands, for any parser.
    XML_Parser parser = XML_ParserCreate("ISO-8859-1");
    // XML_TRUE marks this as the last piece, so a document left unclosed is an error as well.
    const XML_Status status = XML_Parse(parser, written.data(), static_cast<int>(written.size()), XML_TRUE);
    EXPECT_EQ(status, XML_STATUS_OK) << XML_ErrorString(XML_GetErrorCode(parser)) << " at line "
                                     << XML_GetCurrentLineNumber(parser);
    // Freed after the check, whose message still asks the parser for its error; being an EXPECT,
    // the check cannot leave the test before this line.
    XML_ParserFree(parser);
}

TEST(GeoidCatalogue, EveryKeywordWrittenReadsBack) {
    GeoidTestWorld world(0);
    // One set of codes, used for the grid file and the data file alike.
    struct Codes {
        int calc, format, unit, type, datum;
    };
    std::vector<Codes> cases;
    // Each loop varies one kind of code and holds the others still. Code 31 is in neither the
    // format nor the calculation list: "pro" reads as 31 or not depending on the registry, as
    // ReadingRules shows.
    for (int format : {0, 1, 2, 3, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 30, 32, 33,
                       34, 35, 40, 42})
        cases.push_back({0, format, 0, 0x8000, 0});
    for (int calc : {0, 1, 10, 11, 12, 13, 30, 32}) cases.push_back({calc, 10, 1, 0x4000, -2});
    for (int unit : {2, 3}) cases.push_back({10, 20, unit, 0x8000, -3});
    for (const Codes& c : cases) {
        SCOPED_TRACE(testing::Message() << c.calc << " " << c.format << " " << c.unit);
        CGeoidInfo info = UserModel(160, "Keywords");
        info.calcOption = c.calc;
        // Both sides get the same code, so one pass checks the keyword tables of the file and the
        // data elements.
        info.fileOption = info.dataOption = c.format;
        info.fileUnit = info.dataUnit = c.unit;
        info.fileType = info.dataType = c.type;
        info.fileDatum = info.dataDatum = c.datum;
        // A fresh text for each case, since a second insertion of id 160 would be refused as
        // taken.
        std::string text = CatalogueText("", "");
        ASSERT_EQ(info.InsertIntoCatalogueText(text), 1);
        CGeoidInfo read;
        read.id = 160;
        // Reads the text just built without going through a file, so a mismatch lies in the
        // keywords and not in the writing.
        ASSERT_EQ(read.LoadFromCatalogueText(text), 1);
        EXPECT_EQ(read.status, 1);
        EXPECT_EQ(read.calcOption, c.calc);
        EXPECT_EQ(read.fileOption, c.format);
        EXPECT_EQ(read.dataOption, c.format);
        EXPECT_EQ(read.fileUnit, c.unit);
        EXPECT_EQ(read.dataUnit, c.unit);
        EXPECT_EQ(read.fileType, c.type);
        EXPECT_EQ(read.dataType, c.type);
        EXPECT_EQ(read.fileDatum, c.datum);
        EXPECT_EQ(read.dataDatum, c.datum);
        EXPECT_EQ(read.dataField, -1);  // the block has no DataField
        EXPECT_EQ(read.Reference, "ref");
        // 0.2506 was written with three decimals, so 0.251 is what comes back.
        EXPECT_DOUBLE_EQ(read.Offset, 0.251);
    }
}

TEST(GeoidCatalogue, InsertionsThatAreRefused) {
    // Id 150 is taken by a disabled model, which a load does not find; the id counts as used all
    // the same.
    const std::string withModels = CatalogueText(
        "\t<GeoidModel id=\"150\" status=\"disabled\"><GeoidName>Old</GeoidName></GeoidModel>\r\n",
        "\t<LevelModel id=\"1150\" status=\"enabled\"><GeoidName>Old level</GeoidName></LevelModel>\r\n");
    const std::string noMarkers = "<GEOIDMODELS>\r\n</GEOIDMODELS>\r\n";
    struct Case {
        int id;
        std::string text;
        int result;
    };
    // The ids 99, 200, 1099 and 1200 lie just outside the two user ranges. 151 and 1151 show that
    // a neighbour of a taken id is still free.
    const Case cases[] = {
        {150, noMarkers, 0},
        {1150, noMarkers, 0},
        {150, withModels, 0},   // the reader would keep finding the old one
        {1150, withModels, 0},
        {151, withModels, 1},
        {1151, withModels, 1},
        {99, withModels, 0},    // no user model ids
        {200, withModels, 0},
        {1099, withModels, 0},
        {1200, withModels, 0},
        {5, withModels, 0},
    };
    for (const Case& c : cases) {
        // Worked on as a copy, so that a refusal can be checked to have left the text as it was.
        std::string text = c.text;
        EXPECT_EQ(UserModel(c.id, "New").InsertIntoCatalogueText(text), c.result) << c.id;
        if (c.result == 0) EXPECT_EQ(text, c.text) << c.id;
        else EXPECT_GT(text.size(), c.text.size());
    }
    // A level id goes before the level marker, even when the geoid marker is missing.
    std::string levelOnly = "<GEOIDMODELS>\t<!-- LEVEL_LINES = 1900 --></GEOIDMODELS>";
    // The two families look for their own marker: 1120 needs the level marker alone, while 120 is
    // refused in the same text for want of the geoid marker.
    EXPECT_EQ(UserModel(1120, "L").InsertIntoCatalogueText(levelOnly), 1);
    EXPECT_EQ(UserModel(120, "G").InsertIntoCatalogueText(levelOnly), 0);
}

TEST(GeoidCatalogue, WriterResults) {
    GeoidTestWorld world(0);
    EXPECT_EQ(UserModel(150, "None").WriteToCatalogue(), 0);  // no catalogue to read
    EXPECT_FALSE(std::filesystem::exists(world.CataloguePath()));

    const std::string original = CatalogueText(
        "\t<GeoidModel id=\"150\" status=\"fixed\"><GeoidName>Old</GeoidName></GeoidModel>\r\n", "");
    world.WriteCatalogue(original);
    // An id outside the user ranges returns 1 although nothing is written, where
    // InsertIntoCatalogueText returns 0 for it. A result of 1 from this writer therefore does not
    // prove that the model is in the catalogue.
    EXPECT_EQ(UserModel(5, "Not a user model").WriteToCatalogue(), 1);
    EXPECT_EQ(UserModel(150, "Taken").WriteToCatalogue(), 0);
    // Covers both calls above: the one that reports 1 and the one refused because 150 is taken.
    EXPECT_EQ(world.ReadCatalogue(), original);

    world.WriteCatalogue("<GEOIDMODELS></GEOIDMODELS>");
    EXPECT_EQ(UserModel(150, "No marker").WriteToCatalogue(), 0);
    EXPECT_EQ(world.ReadCatalogue(), "<GEOIDMODELS></GEOIDMODELS>");

    // The model source decides whether a model is added at all.
    world.WriteCatalogue(original);
    // The id changes with the source, 1150 and then 1151, because a second model of the same id
    // would be refused whatever the source.
    for (int source : {0, 1}) {
        SetGeoidModelSource(source);
        EXPECT_EQ(UserModel(1150 + source, "Level").AddToCatalogue(), 1) << source;
    }
    SetGeoidModelSource(2);
    EXPECT_EQ(UserModel(1160, "Level").AddToCatalogue(), 0);
    // Back to source 0 before loading, since the constructor depends on the source as well; the
    // missing 1160 then shows that nothing was added under source 2.
    SetGeoidModelSource(0);
    EXPECT_TRUE(CGeoidInfo(1150).IsId(1150));
    EXPECT_TRUE(CGeoidInfo(1151).IsId(1151));
    EXPECT_FALSE(CGeoidInfo(1160).IsId(1160));
}

TEST(GeoidCatalogue, ModelsWrittenBeyondTheSharedFolderAreSeenFromThere) {
    GeoidTestWorld world(0);
    // The catalogue read from the program's folder is written to the shared
    // one, which the search finds first from then on.
    const std::string program = world.folders.ProgramGeo() + "/Geoid/GEOIDMODELS.xml";
    // Only the program's folder gets a catalogue, so the shared one checked below must come from
    // the write.
    LegacyTest::SearchFolders::Touch(program, CatalogueText("", ""));
    ASSERT_EQ(UserModel(170, "Moved").WriteToCatalogue(), 1);
    EXPECT_TRUE(std::filesystem::exists(world.CataloguePath()));
    EXPECT_EQ(CGeoidInfo(170).GeoidName, "Moved");
    // The path lookup now gives the shared copy, so later reads and writes no longer touch the
    // program's file.
    EXPECT_EQ(GeoidCataloguePath(), world.CataloguePath());
}

TEST(GeoidCatalogue, AFailedWriteKeepsTheOldCatalogue) {
    GeoidTestWorld world(0);
    const std::string original = CatalogueText("", "");
    world.WriteCatalogue(original);
    // The new catalogue cannot be written where it is made before it takes the old one's place.
    const std::string blocked = world.CataloguePath() + "." + std::to_string(::getpid()) + ".tmp";
    // A directory cannot be opened as a file for writing, and the folder inside keeps it from
    // being replaced or removed as an empty one.
    std::filesystem::create_directories(blocked + "/occupied");
    EXPECT_EQ(UserModel(150, "Lost").WriteToCatalogue(), 0);
    EXPECT_EQ(world.ReadCatalogue(), original);
    // The model must be absent from a later load too, not just from the file's text.
    EXPECT_FALSE(CGeoidInfo(150).IsId(150));

    // Has to go before the second attempt, which runs in the same process and so uses the same
    // temporary name.
    std::filesystem::remove_all(blocked);
    EXPECT_EQ(UserModel(150, "Kept").WriteToCatalogue(), 1);
    EXPECT_EQ(CGeoidInfo(150).GeoidName, "Kept");
    // Nothing is left beside the catalogue.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(world.folders.SharedGeo() + "/Geoid"))
        names.push_back(entry.path().filename().string());
    // The exact list is compared, so a leftover temporary file would show as a second name.
    EXPECT_EQ(names, std::vector<std::string>{"GEOIDMODELS.xml"});
}

TEST(GeoidCatalogue, AddToDocument) {
    CMarkup document;
    // The document is walked to a place inside the root, on model 2, before anything is added,
    // because AddToDocument works from the document's current position.
    ASSERT_TRUE(document.SetDoc("<GEOIDMODELS><GeoidModel id=\"2\"/></GEOIDMODELS>"));
    ASSERT_TRUE(document.FindElem("GEOIDMODELS"));
    ASSERT_TRUE(document.IntoElem());
    ASSERT_TRUE(document.FindElem("GeoidModel"));
    EXPECT_EQ(UserModel(99, "No").AddToDocument(document), 0);
    EXPECT_EQ(UserModel(1199, "Level & more").AddToDocument(document), 1);
    // Left inside the new element, on its last child.
    EXPECT_EQ(document.GetTagName(), "StDev");
    // Numbers get six decimals here, 0.050000, against three in the text block, 0.050.
    EXPECT_EQ(document.GetData(), "0.050000");
    // Steps from the last child out to the model element itself, whose name and attributes are
    // checked next.
    document.OutOfElem();
    EXPECT_EQ(document.GetTagName(), "LevelModel");
    EXPECT_EQ(document.GetAttrib("id"), "1199");
    EXPECT_EQ(document.GetAttrib("status"), "enabled");

    CGeoidInfo read;
    read.id = 1199;
    // The whole document is turned into text and read by the normal loader, so the elements must
    // also stand in the order that loader searches them.
    ASSERT_EQ(read.LoadFromCatalogueText(document.GetDoc()), 1);
    EXPECT_EQ(read.GeoidName, "Level & more");
    EXPECT_EQ(read.calcOption, 11);
    EXPECT_EQ(read.fileOption, 28);
    EXPECT_EQ(read.fileDatum, -3);
    // 0.2506 survives here, unlike in the text block, where it becomes 0.251.
    EXPECT_DOUBLE_EQ(read.Offset, 0.2506);  // six decimals
    EXPECT_EQ(read.dataField, -1);
}
