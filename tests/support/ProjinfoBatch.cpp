// Answers many projinfo requests in one process, with PROJ's own library:
// what `projinfo <arguments>` writes on its standard output and standard
// error, for the options the tests use. Starting projinfo costs about a
// tenth of a second per request (opening proj.db and its caches); the tests
// ask thousands.
//
// Standard input, one request a line, fields split by tabs:
//   <stdout file> TAB <stderr file> TAB <input file or empty> TAB <arguments>
// The arguments are projinfo's, split at blanks; "@input" stands for the
// text of the input file. The standard output is written to "<stdout
// file>.<pid>.part", then renamed to <stdout file> once whole, so that a reader
// never sees half an answer. The standard error is written first.
//
// Options: -o <formats> (WKT1_GDAL, WKT1_ESRI, WKT2:2019, WKT2:2015, PROJ,
// PROJJSON and their spellings), -q, --single-line, --identify,
// --boundcrs-to-wgs84, and one object (AUTHORITY:CODE, a WKT or PROJ
// string, or @input). Anything else is refused with a message on the
// request's standard error.

#include <proj/common.hpp>
#include <proj/coordinateoperation.hpp>
#include <proj/crs.hpp>
#include <proj/io.hpp>
#include <proj/metadata.hpp>
#include <proj/util.hpp>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace osgeo::proj;

// Turns a list of CRS queries on standard input into pairs of answer files, using one PROJ
// database context for the whole run. For each request line, main hands the arguments and input
// text to answer, which parses them into a fresh options value, builds one PROJ object from it and
// exports that object in the wanted forms. Both output streams are string buffers until the
// request is done, and the standard output file takes its final name last. PROJ's exceptions
// become text on the request's standard error, so one bad request does not stop those after it.
struct options {
    bool quiet = false;
    bool single_line = false;
    bool identify = false;
    bool bound_crs = false;
    bool proj_string = false;
    bool wkt2_2019 = false;
    bool wkt2_2015 = false;
    bool wkt1_gdal = false;
    bool wkt1_esri = false;
    bool projjson = false;
    std::string object;
};

// Keeps empty fields, which main's count of four relies on. getline yields nothing after a final
// separator, so that last empty field is added by hand: "a.out, a.err, empty, empty" joined by
// tabs still gives four parts. An empty text gives no parts.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    if (!text.empty() && text.back() == separator) parts.emplace_back();
    return parts;
}

// Compares without regard to ASCII case, on copies. The cast to unsigned char is needed because
// toupper is undefined for negative char values, which bytes above 127 can be.
bool same_letters(const std::string& a, const char* b) {
    std::string x = a, y = b;
    for (char& c : x) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : y) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return x == y;
}

// Each spelling projinfo takes for a format.
bool is_format(const std::string& word, const char* base, const char* alt1, const char* alt2) {
    return same_letters(word, base) || same_letters(word, alt1) || same_letters(word, alt2);
}

// Applies the comma-separated names from left to right, so a later name overrides an earlier one:
// "PROJ,-PROJ" leaves PROJ off. On an unknown name it stops with false; flags set before that stay
// set, but the caller then drops the request.
bool read_formats(const std::string& list, options& o, std::string& error) {
    for (const std::string& word : split(list, ',')) {
        // A leading minus switches the format off; the name is then matched without it.
        const bool off = !word.empty() && word[0] == '-';
        const std::string name = off ? word.substr(1) : word;
        bool* flag = nullptr;
        if (same_letters(name, "PROJ")) flag = &o.proj_string;
        else if (is_format(name, "WKT2_2019", "WKT2-2019", "WKT2:2019") ||
                 is_format(name, "WKT2_2018", "WKT2-2018", "WKT2:2018"))
            flag = &o.wkt2_2019;
        else if (is_format(name, "WKT2_2015", "WKT2-2015", "WKT2:2015")) flag = &o.wkt2_2015;
        else if (is_format(name, "WKT1_GDAL", "WKT1-GDAL", "WKT1:GDAL")) flag = &o.wkt1_gdal;
        else if (is_format(name, "WKT1_ESRI", "WKT1-ESRI", "WKT1:ESRI")) flag = &o.wkt1_esri;
        else if (same_letters(name, "PROJJSON")) flag = &o.projjson;
        // An empty name, as in "PROJ,,PROJJSON", matches nothing and is refused here too.
        if (flag == nullptr) {
            error = "Unrecognized value for option -o: " + word;
            return false;
        }
        *flag = !off;
    }
    return true;
}

// Binary mode keeps line breaks as they are in the file. A file that cannot be opened gives an
// empty string, not an error.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Fills the options from one argument string, or returns false with the reason in error. The
// checks after the loop need the complete set of words, since options and object may come in
// either order.
bool read_arguments(const std::string& line, const std::string& input, options& o, std::string& error) {
    bool formats_given = false;
    const std::vector<std::string> words = split(line, ' ');
    for (std::size_t k = 0; k < words.size(); ++k) {
        const std::string& w = words[k];
        // Runs of blanks leave empty words; skipping them also guarantees that w[0] below is a
        // real character.
        if (w.empty()) continue;
        // A "-o" as the last word has no list to read and falls through to the refusal of
        // unhandled options.
        if (w == "-o" && k + 1 < words.size()) {
            formats_given = true;
            if (!read_formats(words[++k], o, error)) return false;
        } else if (w == "-q") {
            o.quiet = true;
        } else if (w == "--single-line") {
            o.single_line = true;
        } else if (w == "--identify") {
            o.identify = true;
        } else if (w == "--boundcrs-to-wgs84") {
            o.bound_crs = true;
        } else if (w[0] == '-') {
            error = "option not handled here: " + w;
            return false;
        } else if (!o.object.empty()) {
            error = "Too many parameters: " + w;
            return false;
        } else {
            // The input text replaces the word after the line was split, so blanks and line breaks
            // inside a WKT do not break it into several arguments.
            o.object = w == "@input" ? input : w;
            // The blank marks the object as given: a second object is still refused as one too
            // many, and the failure comes from PROJ's parsing instead of the "Missing user string"
            // check.
            if (o.object.empty()) o.object = " ";  // an empty input is still an object
        }
    }
    if (!formats_given) o.proj_string = o.wkt2_2019 = true;
    // Each bool adds 0 or 1. With no -o the default above sets two formats, so "-q EPSG:4326"
    // counts 2 and is refused, while "-q -o PROJ EPSG:4326" counts 1 and passes.
    const int count = o.proj_string + o.wkt2_2019 + o.wkt2_2015 + o.wkt1_gdal + o.wkt1_esri + o.projjson;
    if (o.quiet && count != 1) {
        error = "-q can only be used with a single output format";
        return false;
    }
    if (o.object.empty()) {
        error = "Missing user string";
        return false;
    }
    return true;
}

// The object as projinfo builds it from its user string: a WKT text is read
// leniently with the database attached, anything else as user input.
util::BaseObjectNNPtr build_object(const io::DatabaseContextPtr& db, std::string text, const options& o,
                                   std::ostream& err) {
    // Strips one final line break, "\n" or "\r\n"; further ones stay in the text. It works on the
    // function's own copy.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    util::BaseObjectPtr object;
    io::WKTParser parser;
    if (parser.guessDialect(text) != io::WKTParser::WKTGuessedDialect::NOT_WKT) {
        parser.setStrict(false);
        parser.attachDatabaseContext(db);
        // A text that cannot be parsed throws, and answer reports it. What the lenient parser lets
        // pass is listed as warnings, which -q suppresses.
        object = parser.createFromWKT(text).as_nullable();
        if (!o.quiet)
            for (const std::string& warning : parser.warningList()) err << "Warning: " << warning << "\n";
    } else {
        object = io::createFromUserInput(text, db).as_nullable();
    }
    if (o.bound_crs) {
        // An object that is not a CRS is left unchanged by this option.
        if (const auto crs = std::dynamic_pointer_cast<crs::CRS>(object))
            object = crs->createBoundCRSToWGS84IfPossible(
                             db, operation::CoordinateOperationContext::IntermediateCRSUse::IF_NO_DIRECT_TRANSFORMATION)
                         .as_nullable();
    }
    // The unchecked conversion holds because each path above assigned object from a non-null
    // pointer or threw.
    return NN_NO_CHECK(object);
}

// Writes to the standard output, ahead of the exported forms, and ends with an empty line. Objects
// that are not deprecated add nothing. If the search for replacements throws, the warning and the
// empty line still appear.
void write_deprecation(const io::DatabaseContextPtr& db, const util::BaseObjectNNPtr& object, std::ostream& out) {
    const auto identified = std::dynamic_pointer_cast<common::IdentifiedObject>(object.as_nullable());
    if (!identified || !identified->isDeprecated()) return;
    out << "Warning: object is deprecated\n";
    const auto crs = std::dynamic_pointer_cast<crs::CRS>(object.as_nullable());
    if (crs && db) {
        try {
            const auto list = crs->getNonDeprecated(NN_NO_CHECK(db));
            if (!list.empty()) out << "Alternative non-deprecated CRS:\n";
            for (const auto& alternative : list) {
                const auto& ids = alternative->identifiers();
                if (!ids.empty()) out << "  " << *ids[0]->codeSpace() << ":" << ids[0]->code() << "\n";
            }
        } catch (const std::exception&) {
        }
    }
    out << "\n";
}

// Writes the forms in a fixed order, PROJ string, WKT2, WKT1, PROJJSON, whatever the order in the
// -o list. Each export has its own try block, so one form that fails leaves its header without
// text and the others still follow.
void write_object(const io::DatabaseContextPtr& db, const util::BaseObjectNNPtr& object, const options& o,
                  std::ostream& out, std::ostream& err) {
    if (!o.quiet) write_deprecation(db, object, out);
    bool written = false;
    // Puts an empty line between forms, not before the first. After a WKT1 text, which already
    // ends with one, this makes two: GDAL text, two empty lines, then the ESRI header.
    const auto separate = [&] {
        if (written) out << "\n";
    };
    // This variable does not hide the namespace of the same name: a name before "::" is looked up
    // among namespaces and types only.
    const auto crs = std::dynamic_pointer_cast<crs::CRS>(object.as_nullable());
    if (o.proj_string) {
        if (const auto exportable = std::dynamic_pointer_cast<io::IPROJStringExportable>(object.as_nullable())) {
            try {
                if (!o.quiet) out << (crs ? "PROJ.4 string:\n" : "PROJ string:\n");
                std::shared_ptr<io::IPROJStringExportable> what;
                // The bound CRS carries the shift to WGS84 into the PROJ string. It is used for
                // this form alone; the WKT and PROJJSON forms below export the object as it was
                // built.
                if (crs)
                    what = std::dynamic_pointer_cast<io::IPROJStringExportable>(
                        crs->createBoundCRSToWGS84IfPossible(
                               db, operation::CoordinateOperationContext::IntermediateCRSUse::IF_NO_DIRECT_TRANSFORMATION)
                            .as_nullable());
                if (!what) what = exportable;
                auto formatter = io::PROJStringFormatter::create(io::PROJStringFormatter::Convention::PROJ_5, db);
                // A CRS string stays on one line even without --single-line; other objects, such
                // as pipelines, are spread over several lines.
                formatter->setMultiLine(!o.single_line && !crs);
                out << what->exportToPROJString(formatter.get()) << "\n";
            } catch (const std::exception& e) {
                err << "Error when exporting to PROJ string: " << e.what() << "\n";
            }
            written = true;
        }
    }
    const auto wkt = std::dynamic_pointer_cast<io::IWKTExportable>(object.as_nullable());
    const bool conversion = std::dynamic_pointer_cast<operation::Conversion>(object.as_nullable()) != nullptr;
    struct wkt_form {
        bool wanted;
        io::WKTFormatter::Convention convention;
        const char* name;
        bool multi_line_option;  // --single-line applies
        bool blank_after;        // projinfo ends the WKT 1 texts with an empty line
        bool not_of_conversion;
    };
    const wkt_form forms[] = {
        {o.wkt2_2015, io::WKTFormatter::Convention::WKT2_2015, "WKT2:2015", true, false, false},
        {o.wkt2_2019, io::WKTFormatter::Convention::WKT2_2019, "WKT2:2019", true, false, false},
        {o.wkt1_gdal, io::WKTFormatter::Convention::WKT1_GDAL, "WKT1:GDAL", true, true, true},
        {o.wkt1_esri, io::WKTFormatter::Convention::WKT1_ESRI, "WKT1:ESRI", false, true, true},
    };
    for (const wkt_form& f : forms) {
        // A skipped form leaves written as it was, so it causes no stray empty line. Conversions
        // on their own are passed over for both WKT1 forms, without a message.
        if (!f.wanted || !wkt || (f.not_of_conversion && conversion)) continue;
        try {
            separate();
            if (!o.quiet) out << f.name << " string:\n";
            auto formatter = io::WKTFormatter::create(f.convention, db);
            if (f.multi_line_option && o.single_line) formatter->setMultiLine(false);
            formatter->setStrict(true);
            const std::string text = wkt->exportToWKT(formatter.get());
            out << text << "\n";
            if (f.blank_after) out << "\n";
        } catch (const std::exception& e) {
            err << "Error when exporting to " << f.name << ": " << e.what() << "\n";
        }
        // Set after a failed export too. The next form then starts with an empty line, by which
        // ProjWkt1Sections sees a bare GDAL header as an empty text instead of reading on into the
        // ESRI section.
        written = true;
    }
    if (o.projjson) {
        if (const auto json = std::dynamic_pointer_cast<io::IJSONExportable>(object.as_nullable())) {
            try {
                separate();
                if (!o.quiet) out << "PROJJSON:\n";
                auto formatter = io::JSONFormatter::create(db);
                if (o.single_line) formatter->setMultiLine(false);
                out << json->exportToJSON(formatter.get()) << "\n";
            } catch (const std::exception& e) {
                err << "Error when exporting to PROJJSON: " << e.what() << "\n";
            }
        }
    }
}

// Appends the identification after the exported forms, even with -q; an object that is not a CRS
// adds nothing.
void write_identification(const io::DatabaseContextPtr& db, const util::BaseObjectNNPtr& object, std::ostream& out,
                          std::ostream& err) {
    const auto crs = std::dynamic_pointer_cast<crs::CRS>(object.as_nullable());
    if (!crs) return;
    try {
        // The empty authority name lets the search cover every authority in the database. Without
        // a database the factory is null.
        const auto factory = db ? io::AuthorityFactory::create(
                                      NN_NO_CHECK(db), std::string())
                                      .as_nullable()
                                : nullptr;
        const auto matches = crs->identify(factory);
        out << "\nIdentification match count: " << matches.size() << "\n";
        for (const auto& [match, percent] : matches) {
            const auto& ids = match->identifiers();
            // Names a match by the first way that works: its own identifier, that of the CRS
            // inside a bound CRS, then the pair of a compound's parts.
            if (!ids.empty()) {
                out << *ids[0]->codeSpace() << ":" << ids[0]->code() << ": " << percent << " %\n";
                continue;
            }
            const auto bound = std::dynamic_pointer_cast<crs::BoundCRS>(match.as_nullable());
            if (bound && !bound->baseCRS()->identifiers().empty()) {
                const auto& base = bound->baseCRS()->identifiers();
                out << "BoundCRS of " << *base[0]->codeSpace() << ":" << base[0]->code() << ": " << percent << " %\n";
                continue;
            }
            const auto compound = std::dynamic_pointer_cast<crs::CompoundCRS>(match.as_nullable());
            if (compound) {
                const auto& parts = compound->componentReferenceSystems();
                if (parts.size() == 2 && !parts[0]->identifiers().empty() && !parts[1]->identifiers().empty()) {
                    const auto& h = parts[0]->identifiers().front();
                    const auto& v = parts[1]->identifiers().front();
                    // The short form has room for one authority. Parts EPSG 27700 and EPSG 5701 at
                    // 70 give "EPSG:27700+5701: 70 %"; parts of two authorities fall through to
                    // the un-identified line.
                    if (*h->codeSpace() == *v->codeSpace()) {
                        out << *h->codeSpace() << ":" << h->code() << '+' << v->code() << ": " << percent << " %\n";
                        continue;
                    }
                }
            }
            out << "un-identified CRS: " << percent << " %\n";
        }
    } catch (const std::exception& e) {
        err << "Identification failed: " << e.what() << "\n";
    }
}

void answer(const io::DatabaseContextPtr& db, const std::string& arguments, const std::string& input,
            std::ostream& out, std::ostream& err) {
    options o;
    std::string error;
    // Refused arguments leave the standard output empty, and main still writes both files, so a
    // waiting reader gets an answer.
    if (!read_arguments(arguments, input, o, error)) {
        err << error << "\n";
        return;
    }
    try {
        const util::BaseObjectNNPtr object = build_object(db, o.object, o, err);
        write_object(db, object, o, out, err);
        if (o.identify) write_identification(db, object, out, err);
    } catch (const std::exception& e) {
        err << "input string: parsing of user string failed: " << e.what() << "\n";
    }
}

}  // namespace

int main() {
    io::DatabaseContextPtr db;
    try {
        db = io::DatabaseContext::create().as_nullable();
    } catch (const std::exception& e) {
        // Not fatal: the loop goes on with a null context, and requests that need the database
        // report their own errors.
        std::cerr << "no PROJ database: " << e.what() << "\n";
    }
    int failures = 0;
    for (std::string line; std::getline(std::cin, line);) {
        const std::vector<std::string> fields = split(line, '\t');
        // A line without four fields or an output path has nowhere to put an answer, so it is
        // reported on this process's own standard error and counted.
        if (fields.size() != 4 || fields[0].empty()) {
            std::cerr << "unreadable request: " << line << "\n";
            ++failures;
            continue;
        }
        std::ostringstream out, err;
        answer(db, fields[3], fields[2].empty() ? std::string() : read_file(fields[2]), out, err);
        // Written before the rename below, because ProjinfoCache.h takes the existence of the
        // standard output file as the sign that the answer is there.
        if (!fields[1].empty()) std::ofstream(fields[1], std::ios::binary) << err.str();
        const std::string part = fields[0] + "." + std::to_string(::getpid()) + ".part";
        {
            // The enclosing block closes the stream, and so flushes it, before the rename. The
            // process number in the name keeps two processes with the same request out of each
            // other's partial file.
            std::ofstream file(part, std::ios::binary);
            file << out.str();
            if (!file) ++failures;
        }
        if (std::rename(part.c_str(), fields[0].c_str()) != 0) ++failures;
    }
    // Counts unreadable lines and file errors. A request that PROJ rejects is an ordinary answer
    // and leaves the exit status at 0.
    return failures == 0 ? 0 : 1;
}
