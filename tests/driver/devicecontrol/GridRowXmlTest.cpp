// The XML form of the rows and the container, and the document class of it.
#include <expat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "driver/devicecontrol/GridRowContainer.h"
#include "driver/devicecontrol/KMarkup.h"
#include "foundation/logging/KLog.h"
#include "foundation/system/ShellOpen.h"
#include "tests/driver/devicecontrol/GridRowSamples.h"

namespace {

namespace fs = std::filesystem;

// ---- an independent reading of the written text: Expat alone ----------------

struct Element {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string data;
    std::vector<std::unique_ptr<Element>> children;
    Element* parent = nullptr;

    const Element* Child(const std::string& n, std::size_t index = 0) const {
        for (const auto& c : children)
            if (c->name == n && index-- == 0) return c.get();
        return nullptr;
    }
    std::string Names() const {
        std::string out;
        for (const auto& c : children) out += c->name + ",";
        return out;
    }
    std::string AttributeNames() const {
        std::string out;
        for (const auto& [k, v] : attributes) out += k + ",";
        return out;
    }
    std::string Attribute(const std::string& key) const {
        for (const auto& [k, v] : attributes)
            if (k == key) return v;
        return "<absent>";
    }
};

// Expat reports UTF-8; the test texts compare as Latin-1 bytes.
std::string Latin1(const char* s, int n = -1) {
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    const unsigned char* end = n < 0 ? nullptr : p + n;
    while (end ? p < end : *p) {
        if (*p >= 0xC0) {
            out.push_back(static_cast<char>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F)));
            p += 2;
        } else {
            out.push_back(static_cast<char>(*p++));
        }
    }
    return out;
}

std::unique_ptr<Element> ParseWithExpat(const std::string& text) {
    struct State {
        Element top;
        Element* open = &top;
    } state;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(
        parser,
        [](void* d, const XML_Char* name, const XML_Char** attributes) {
            auto& s = *static_cast<State*>(d);
            auto e = std::make_unique<Element>();
            e->name = Latin1(name);
            for (auto a = attributes; *a; a += 2) e->attributes.emplace_back(Latin1(a[0]), Latin1(a[1]));
            e->parent = s.open;
            s.open->children.push_back(std::move(e));
            s.open = s.open->children.back().get();
        },
        [](void* d, const XML_Char*) {
            auto& s = *static_cast<State*>(d);
            s.open = s.open->parent;
        });
    XML_SetCharacterDataHandler(parser, [](void* d, const XML_Char* t, int n) {
        static_cast<State*>(d)->open->data += Latin1(t, n);
    });
    const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    if (!ok || state.top.children.size() != 1) return nullptr;
    return std::move(state.top.children.front());
}

// ---- helpers ------------------------------------------------------------------

CGridRowContainer SampleContainer() {
    CGridRowContainer c;
    c.SetVersion(4);
    for (auto& sample : GridRowSamples::All()) c.AddRow(std::move(sample.row));
    return c;
}

std::string Ids(const CGridRowContainer& c) {
    std::string ids;
    for (const auto& row : c.GetRows()) ids += row->Id + ",";
    return ids;
}

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("orv_gridxml_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = (folder_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    fs::path folder_;
};

// ---- container XML ----------------------------------------------------------------

// Every class through SaveXml and LoadFromText: equal, Tag aside, with doubles
// kept to three decimals by the file format.
TEST(GridRowXml, EveryClassRoundTripsThroughTheContainer) {
    const CGridRowContainer c = SampleContainer();
    CByteArray bytes;
    ASSERT_TRUE(c.SaveToBytes(bytes));
    ASSERT_FALSE(bytes.empty());
    EXPECT_NE(bytes.back(), 0) << "no terminating zero";

    CGridRowContainer back;
    back.SetVersion(11);
    ASSERT_TRUE(back.LoadFromBytes(bytes, 0));
    EXPECT_EQ(back.GetVersion(), 11) << "the version is not taken over";
    ASSERT_EQ(Ids(back), Ids(c));
    for (std::size_t i = 0; i < c.GetCount(); ++i) {
        EXPECT_EQ(back.GetAt(i)->Tag, 0);
        back.GetAt(i)->Tag = c.GetAt(i)->Tag;
    }
    EXPECT_TRUE(back.IsEqualTo(c)) << std::string(bytes.begin(), bytes.end());
}

TEST(GridRowXml, DoublesAreWrittenWithThreeDecimalsAndLimitsMayBeMissing) {
    CGridRowContainer c;
    auto d = std::make_unique<KGridRowDouble>();
    d->Id = "d";
    d->Name = "depth";
    d->Value = 1.23456;
    c.AddRow(std::move(d));
    CByteArray bytes;
    ASSERT_TRUE(c.SaveToBytes(bytes));
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("Value=\"1.235\""), std::string::npos) << text;
    CGridRowContainer back;
    ASSERT_TRUE(back.LoadFromText(text, 0));
    EXPECT_EQ(static_cast<KGridRowDouble*>(back.GetAt(0))->Value, 1.235);

    // A "Double" (or "Int") row saved without limits loads with Min = Max = 0.
    const char* noLimits =
        "<Root><Rows>"
        "<Row><Type>Double</Type><Name>n</Name><ID>x</ID><Properties Value=\"2.5\" Precision=\"1\"/></Row>"
        "<Row><Type>Int</Type><Name>n</Name><ID>y</ID><Properties Value=\"3\"/></Row>"
        "</Rows></Root>";
    CGridRowContainer limits;
    ASSERT_TRUE(limits.LoadFromText(noLimits, 0));
    const auto& x = static_cast<const KGridRowDouble&>(*limits.FindRow("x"));
    const auto& y = static_cast<const KGridRowInt&>(*limits.FindRow("y"));
    EXPECT_EQ(x.Min, 0.0);
    EXPECT_EQ(x.Max, 0.0);
    EXPECT_EQ(x.Value, 2.5);
    EXPECT_EQ(y.Min, 0);
    EXPECT_EQ(y.Max, 0);
}

// The document read by Expat alone has the nesting and attributes of the format.
TEST(GridRowXml, SavedDocumentLayout) {
    const CGridRowContainer c = SampleContainer();
    CKMarkup doc;
    ASSERT_TRUE(c.SaveXml(doc));
    const std::string text = doc.GetDoc();
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 0), 0u);
    EXPECT_EQ(doc.GetNumberFormat(), "%.3lf");
    const auto root = ParseWithExpat(text);
    ASSERT_TRUE(root) << text;
    EXPECT_EQ(root->name, "Root");
    EXPECT_EQ(root->Names(), "Version,Rows,");
    EXPECT_EQ(root->Child("Version")->data, "4");
    const Element& rows = *root->Child("Rows");
    ASSERT_EQ(rows.Names(), "Row,Row,Row,Row,");

    const char* typeNames[] = {"Int", "Double", "Enum", "String"};
    const char* properties[] = {"Default,Value,Min,Max,", "Default,Value,Min,Max,Precision,", "Default,Value,",
                                "Default,Value,"};
    for (std::size_t i = 0; i < 4; ++i) {
        const Element& row = *rows.Child("Row", i);
        const KGridRowBase& want = *c.GetAt(i);
        EXPECT_EQ(row.Names(), i == 2 ? "Type,Name,ID,ViewProperties,Properties,EnumOptions,"
                                      : "Type,Name,ID,ViewProperties,Properties,");
        EXPECT_EQ(row.Child("Type")->data, typeNames[i]);
        EXPECT_EQ(row.Child("Name")->data, want.Name);
        EXPECT_EQ(row.Child("ID")->data, want.Id);
        const Element& view = *row.Child("ViewProperties");
        EXPECT_EQ(view.AttributeNames(),
                  "ShowUI,ReadOnly,UseCustomBckColor,CustomBckColor,UseCustomTextColor,CustomTextColor,Tooltip,"
                  "VisibilityRow,VisibilityValue,VisibilityOption,Toolbar,Flag,");
        EXPECT_EQ(view.Attribute("ShowUI"), want.ShowUI ? "1" : "0");
        EXPECT_EQ(view.Attribute("CustomBckColor"), "-2");
        EXPECT_EQ(view.Attribute("CustomTextColor"), std::to_string(0x00FF8040));
        EXPECT_EQ(view.Attribute("Tooltip"), want.Tooltip) << "8-bit texts as they are";
        EXPECT_EQ(view.Attribute("VisibilityOption"), want.VisibilityOption);
        EXPECT_EQ(view.Attribute("Flag"), std::to_string(0x5A5A));
        EXPECT_TRUE(view.children.empty() && view.data.empty());
        EXPECT_EQ(row.Child("Properties")->AttributeNames(), properties[i]);
    }
    const Element& props = *rows.Child("Row", 1)->Child("Properties");
    EXPECT_EQ(props.Attribute("Value"), "-7.375");
    EXPECT_EQ(props.Attribute("Max"), "1234.125");
    EXPECT_EQ(props.Attribute("Precision"), "4");
    EXPECT_EQ(rows.Child("Row", 0)->Child("Properties")->Attribute("Min"), "-5");
    const Element& options = *rows.Child("Row", 2)->Child("EnumOptions");
    ASSERT_EQ(options.Names(), "Option,Option,Option,");
    EXPECT_EQ(options.Child("Option", 1)->AttributeNames(), "Name,Value,");
    EXPECT_EQ(options.Child("Option", 1)->Attribute("Name"), "Stop \xE4 pinging");
    EXPECT_EQ(options.Child("Option", 2)->Attribute("Value"), "-9");
    EXPECT_EQ(rows.Child("Row", 3)->Child("Properties")->Attribute("Value"), GridRowSamples::HighBytes() + " <&\"'>");
}

TEST(GridRowXml, ChildrenInAnyOrderAndMissingParts) {
    const char* text =
        "<Root><Rows>"
        // children in another order; view properties partly missing
        "<Row><Properties Default=\"1\" Value=\"2\" Min=\"0\" Max=\"9\"/><ViewProperties ReadOnly=\"2\"/>"
        "<ID>reordered</ID><Name>n</Name><Type>Int</Type></Row>"
        // no "ID": merged with the default Id
        "<Row><Type>String</Type><Name>noid</Name><Properties Value=\"v\"/></Row>"
        // unknown type: skipped
        "<Row><Type>Bool</Type><Name>n</Name><ID>skipped</ID></Row>"
        // no "Properties": merged with what it read
        "<Row><Type>Enum</Type><Name>n</Name><ID>noprops</ID>"
        "<EnumOptions><Option Name=\"a\" Value=\"4\"/></EnumOptions></Row>"
        "<Row><Type>Enum</Type><ID>e</ID><Name>n</Name><Properties Value=\"4\"/>"
        "<EnumOptions><Option Name=\"a\" Value=\"4\"/><Other/><Option Name=\"b\" Value=\"x\"/></EnumOptions></Row>"
        "</Rows><Version>9</Version></Root>";
    CGridRowContainer c;
    ASSERT_TRUE(c.LoadFromText(text, 0));
    EXPECT_EQ(Ids(c), "reordered,Unknown Id,noprops,e,");
    const auto& r = static_cast<const KGridRowInt&>(*c.FindRow("reordered"));
    EXPECT_EQ(r.Value, 2);
    EXPECT_EQ(r.Max, 9);
    EXPECT_TRUE(r.ShowUI) << "a missing ShowUI keeps the default";
    EXPECT_FALSE(r.ReadOnly) << "only 1 is true";
    EXPECT_EQ(c.GetAt(1)->Name, "noid") << "what was read before the failure stays";
    EXPECT_EQ(static_cast<const KGridRowString&>(*c.GetAt(1)).Value, "") << "the typed part is not read";
    EXPECT_TRUE(static_cast<const KGridRowEnum&>(*c.FindRow("noprops")).OptionValues.empty());
    const auto& e = static_cast<const KGridRowEnum&>(*c.FindRow("e"));
    EXPECT_EQ(e.OptionNames, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(e.OptionValues, (std::vector<std::int32_t>{4, 0}));
    EXPECT_EQ(e.GetValueText(), "a");
}

// Malformed text, no root and a missing "Rows" change nothing, whatever the flags.
TEST(GridRowXml, BadDocumentsChangeNothing) {
    const char* texts[] = {"<Root><Rows><Row>", "<?xml version=\"1.0\"?>", "  ", "<Root><Version>1</Version></Root>",
                           "<Root><Row><Type>Int</Type><Name>n</Name><ID>1|25|0</ID></Row></Root>"};
    for (const char* text : texts) {
        CGridRowContainer c = SampleContainer();
        const CGridRowContainer before(c);
        EXPECT_FALSE(c.LoadFromText(text, CGridRowContainer::ClearFirst)) << text;
        EXPECT_EQ(c.GetCount(), before.GetCount()) << text;
        EXPECT_TRUE(c.IsEqualTo(before)) << text;
        EXPECT_EQ(c.GetVersion(), 4) << text;
    }
    // An empty "Rows" is a document without rows: false, but merged as asked.
    CGridRowContainer cleared = SampleContainer();
    EXPECT_FALSE(cleared.LoadFromText("<Root><Rows/></Root>", CGridRowContainer::ClearFirst));
    EXPECT_TRUE(cleared.IsEmpty());
    CGridRowContainer c = SampleContainer();
    EXPECT_FALSE(c.LoadFromText("", 0));
    EXPECT_FALSE(c.LoadFromBytes({}, 0));
    EXPECT_EQ(c.GetCount(), 4u);
}

TEST(GridRowXml, LoadMergesWithTheFlags) {
    CGridRowContainer c = SampleContainer();
    CGridRowContainer incoming;
    auto row = std::make_unique<KGridRowInt>();
    row->Id = "1|25|0";
    row->Name = "other name";
    row->Value = 77;
    incoming.AddRow(std::move(row));
    CByteArray bytes;
    ASSERT_TRUE(incoming.SaveToBytes(bytes));
    ASSERT_TRUE(c.LoadFromBytes(bytes, CGridRowContainer::ValuesOnly));
    EXPECT_EQ(c.GetAt(0)->GetValueCode(), "77");
    EXPECT_EQ(c.GetAt(0)->Name.rfind("Name ", 0), 0u);
    ASSERT_TRUE(c.LoadFromBytes(bytes, CGridRowContainer::ClearFirst));
    EXPECT_EQ(Ids(c), "1|25|0,");
}

// ---- files ------------------------------------------------------------------------

using GridRowFiles = TempFolder;

std::string Utf16le(const std::u16string& text, bool mark = true) {
    std::string out = mark ? "\xFF\xFE" : "";
    for (char16_t u : text) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

TEST_F(GridRowFiles, SaveAndLoadTheEncodings) {
    const char* body =
        "<Root><Version>1</Version><Rows><Row><Type>String</Type><Name>N</Name><ID>s</ID>"
        "<Properties Value=\"VAL\"/></Row></Rows></Root>";
    auto withValue = [&](const std::string& value) {
        std::string text = body;
        text.replace(text.find("VAL"), 3, value);
        return text;
    };
    struct Case {
        const char* label;
        std::string bytes;
        bool loads;
        std::string value;
    };
    std::u16string wide;
    for (char c : withValue("x\xE9")) wide.push_back(static_cast<unsigned char>(c));
    std::u16string wideBad = wide;
    wideBad.insert(wideBad.find(u"x"), u"\x4E2D\xD800");
    const Case cases[] = {
        {"plain 8-bit", withValue("a\xE9\x80"), true, "a\xE9\x80"},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + withValue("\xC3\xA9\xE2\x82\xAC"), true, "\xE9\x80"},
        {"UTF-8 mark, declaration says ISO-8859-1",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + withValue("\xC3\xBC"), true, "\xFC"},
        {"UTF-16LE with mark", Utf16le(wide), true, "x\xE9"},
        {"UTF-16LE, missing characters", Utf16le(wideBad), true, "?" "?x\xE9"},
        // Far fewer characters than half the bytes: a UTF-16 file of NULs.
        {"UTF-16 failing the length rule", Utf16le(wide) + std::string(200, '\0'), false, ""},
        {"UTF-16 without mark", Utf16le(wide, false), false, ""},
        {"empty", "", false, ""},
    };
    for (const Case& k : cases) {
        const std::string path = Write("in.xml", k.bytes);
        CGridRowContainer c;
        EXPECT_EQ(c.LoadFromFile(path, 0), k.loads) << k.label;
        if (k.loads) {
            ASSERT_EQ(c.GetCount(), 1u) << k.label;
            EXPECT_EQ(c.GetAt(0)->GetValueText(), k.value) << k.label;
        }
        CKMarkup doc;
        EXPECT_EQ(doc.Load(path), k.loads ? 1 : 0) << k.label;
        EXPECT_EQ(doc.GetFileName(), path);
    }
    CGridRowContainer c;
    EXPECT_FALSE(c.LoadFromFile((folder_ / "missing.xml").string(), 0));

    // Saved and loaded again, 8-bit texts and all.
    CGridRowContainer saved = SampleContainer();
    const std::string out = (folder_ / "out.xml").string();
    ASSERT_TRUE(saved.SaveToFile(out));
    CByteArray bytes;
    ASSERT_TRUE(saved.SaveToBytes(bytes));
    EXPECT_EQ(Read(out), std::string(bytes.begin(), bytes.end()));
    CGridRowContainer back;
    ASSERT_TRUE(back.LoadFromFile(out, 0));
    EXPECT_EQ(Ids(back), Ids(saved));
    EXPECT_FALSE(saved.SaveToFile((folder_ / "no" / "such" / "folder.xml").string()));
}

// A file error fails the load with an error line in the log; nothing throws.
TEST_F(GridRowFiles, FileErrorsAreLogged) {
    KLog::Configure(1, KLog::kFlagSignal, 0, nullptr, false, 0, false, false);
    std::vector<std::string> errors;
    auto connection = KLog::LogSignal.connect([&](KLog::eSeverity severity, const std::string& text) {
        if (severity == KLog::Error) errors.push_back(text);
    });
    const std::string missing = (folder_ / "missing.xml").string();
    CGridRowContainer c;
    EXPECT_FALSE(c.LoadFromFile(missing, 0));
    CKMarkup doc;
    EXPECT_EQ(doc.Load(folder_.string()), 0) << "a folder is no file";
    EXPECT_EQ(doc.Save((folder_ / "none" / "x.xml").string()), 0);
    connection.disconnect();
    KLog::Shutdown();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find(missing), std::string::npos) << errors[0];
}

TEST_F(GridRowFiles, DocumentFileOperations) {
    CKMarkup doc;
    EXPECT_EQ(doc.GetFileName(), "");
    EXPECT_EQ(doc.GetNumberFormat(), "%.2lf");
    EXPECT_EQ(doc.GetDoc(), std::string(CKMarkup::kDeclaration) + "\r\n");
    EXPECT_EQ(doc.Save(), 0) << "no file name";
    ASSERT_TRUE(doc.AddElem("Root"));
    ASSERT_TRUE(doc.SetAttrib("d", 2.0 / 3.0));
    EXPECT_EQ(doc.GetAttrib("d"), "0.67");
    const std::string path = (folder_ / "doc.xml").string();
    ASSERT_EQ(doc.Save(path), 1);
    EXPECT_EQ(doc.GetFileName(), path);
    EXPECT_EQ(Read(path), doc.GetDoc());
    EXPECT_TRUE(doc.CanRead(path));
    EXPECT_FALSE(doc.CanRead(Write("empty.xml", "")));
    EXPECT_FALSE(doc.CanRead((folder_ / "missing").string()));
    EXPECT_EQ(doc.GetFileName(), (folder_ / "missing").string());

    CKMarkup loaded(path);
    EXPECT_EQ(loaded.GetFileName(), path);
    EXPECT_EQ(loaded.GetTagName(), "") << "inside the root, before its children";
    ASSERT_TRUE(loaded.OutOfElem());
    EXPECT_EQ(loaded.GetAttrib("d"), "0.67");
    loaded.SetNumberFormat(3);
    loaded.Reset();
    EXPECT_EQ(loaded.GetFileName(), "");
    EXPECT_EQ(loaded.GetNumberFormat(), "%.2lf");
    EXPECT_FALSE(loaded.FindElem());
}

TEST(GridRowMarkupEdits, RemoveAndClearElement) {
    const std::string text =
        "<Root><!-- <X> --><Version>1</Version><Rows><Row><Name>a</Name></Row></Rows>"
        "<Attr k=\"1\"/><X>x</X><Last>end</Last></Root>";
    struct Case {
        const char* label;
        bool clear;
        const char* name;
        bool result;
        const char* children;  // of the root afterwards
    };
    const Case cases[] = {
        {"remove data element", false, "Version", true, "Rows,Attr,X,Last,"},
        {"remove element with children", false, "Row", true, "Version,Rows,Attr,X,Last,"},
        {"clear element with children", true, "Rows", true, "Version,Rows,Attr,X,Last,"},
        {"remove element with attributes", false, "Attr", true, "Version,Rows,X,Last,"},
        {"clear element with attributes", true, "Attr", true, "Version,Rows,Attr,X,Last,"},
        {"absent name", false, "Missing", false, "Version,Rows,Attr,X,Last,"},
        {"absent name, clear", true, "Missing", false, "Version,Rows,Attr,X,Last,"},
        // Nothing follows the root's end tag: no "<" after it.
        {"the root itself", false, "Root", false, "Version,Rows,Attr,X,Last,"},
        // The first "<X>" stands in the comment: the cut leaves the comment open.
        {"edit whose parse fails", false, "X", false, "Version,Rows,Attr,X,Last,"},
        {"clear whose parse fails", true, "X", false, "Version,Rows,Attr,X,Last,"},
    };
    for (const Case& k : cases) {
        CKMarkup doc;
        ASSERT_TRUE(doc.SetDoc(text));
        ASSERT_TRUE(doc.FindElem() && doc.IntoElem());
        const std::string before = doc.GetDoc();
        const bool result = k.clear ? doc.ClearElement(k.name) : doc.RemoveElement(k.name);
        EXPECT_EQ(result, k.result) << k.label;
        if (!result) {
            EXPECT_EQ(doc.GetDoc(), before) << k.label;
        }
        std::string children;
        // After an edit the root is entered; after a failure the cursor is where it was.
        while (doc.FindElem()) children += doc.GetTagName() + ",";
        EXPECT_EQ(children, k.children) << k.label << "\n" << doc.GetDoc();
        if (k.clear && k.result) {
            ASSERT_TRUE(doc.OutOfElem() && doc.IntoElem() && doc.FindElem(k.name)) << k.label;
            EXPECT_TRUE(doc.GetData().empty() && doc.GetAttrib("k").empty()) << k.label;
            EXPECT_FALSE(doc.IntoElem() && doc.FindElem()) << k.label;
        }
    }
}

// ---- the viewer -----------------------------------------------------------------

class ShellRecorder {
public:
    ShellRecorder() {
        previous_ = SetShellExecuteHandler([this](const std::string& verb, const std::string& file,
                                                  const std::string&, int, int*) {
            calls.push_back(verb + " " + file);
            std::ifstream in(file, std::ios::binary);
            seen.push_back(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
            return true;
        });
    }
    ~ShellRecorder() { SetShellExecuteHandler(previous_); }
    std::vector<std::string> calls;
    std::vector<std::string> seen;

private:
    ShellExecuteHandler previous_;
};

class GridRowViewer : public TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        previous_ = fs::current_path();
        fs::current_path(folder_);
    }
    void TearDown() override {
        fs::current_path(previous_);
        TempFolder::TearDown();
    }
    fs::path previous_;
};

TEST_F(GridRowViewer, SavesAnUntitledCopyAndOpensIt) {
    ShellRecorder recorder;
    CKMarkup doc;
    ASSERT_TRUE(doc.AddElem("Root", "shown"));
    const std::string own = Write("own.xml", "<Own/>");
    ASSERT_EQ(doc.Load(own), 1);
    ASSERT_TRUE(doc.OutOfElem());
    ASSERT_TRUE(doc.SetAttrib("seen", "yes"));
    Write("_untitled~.xml", "stale");

    ASSERT_TRUE(doc.ShowInViewer(true));
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0], "open _untitled~.xml");
    EXPECT_EQ(recorder.seen[0], doc.GetDoc());
    EXPECT_TRUE(fs::exists(folder_ / "_untitled~.xml"));
    EXPECT_EQ(doc.GetFileName(), own) << "the file name is restored";
    EXPECT_EQ(Read(own), "<Own/>");

    ASSERT_TRUE(doc.ShowInViewer(false));
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls[1], "open " + own);

    CKMarkup unnamed;
    EXPECT_FALSE(unnamed.ShowInViewer(false));
    EXPECT_EQ(recorder.calls.size(), 2u);
}

TEST_F(GridRowViewer, NothingIsOpenedWhenTheCopyCannotBeSaved) {
    ShellRecorder recorder;
    fs::create_directories(folder_ / "_untitled~.xml" / "blocker");  // a folder of that name
    CKMarkup doc;
    EXPECT_FALSE(doc.ShowInViewer(true));
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(doc.GetFileName(), "");
}

}  // namespace
