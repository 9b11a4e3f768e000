// The XML reader, its free functions, the tree and the geoid model reader on
// arbitrary bytes: a result or parse_error, nothing else.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "foundation/xml/XmlDom.h"
#include "foundation/xml/XmlReader.h"
#include "geo2/grids/GeoidModelProperties.h"

// Runs the same input through four passes, each with its own stream and reader because reading
// uses the stream up. The first steps through nodes and attributes, the second calls the free
// functions, the third builds a tree and the fourth reads geoid models. Only the first and third
// catch parse_error; an exception leaving the other two ends the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    {
        std::istringstream in(input);
        Orv::xml::reader r(in);
        try {
            int steps = 0;
            // The step cap bounds the loop even if read were to go on returning true without
            // advancing.
            while (r.read() && ++steps < 100000) {
                (void)r.name();
                (void)r.qualified_name();
                (void)r.value();
                (void)r.has_value();
                (void)r.prefix();
                const int count = r.attribute_count();
                // Runs one index past the last attribute on purpose; the value is read only when
                // the move succeeds.
                for (int i = 0; i <= count; ++i) {
                    if (r.move_to_attribute(i)) (void)r.value();
                }
                r.move_to_element();
            }
        } catch (const Orv::xml::reader::parse_error&) {
        }
    }
    {
        std::istringstream in(input);
        Orv::xml::reader r(in);
        std::pair<std::string, std::string> pair;
        std::string text;
        (void)read_next_element_with_text(r, pair);
        (void)read_attribute(r, "id", text);
        (void)read_element_text(r, "a", text);
        (void)read_to_next_element(r, 1);
    }
    {
        std::istringstream in(input);
        Orv::xml::reader r(in);
        try {
            Orv::xml::dom d(r);
            (void)d.find_child(0, "a");
            (void)d.element_text(0);
        } catch (const Orv::xml::reader::parse_error&) {
        }
    }
    {
        std::istringstream in(input);
        Orv::xml::reader r(in);
        Orv::geo2::geoid_model_properties p;
        int models = 0;
        // The condition does all the work, filling the same p for each model.
        while (read_geoid_model_properties(r, p) && ++models < 100000) {
        }
    }
    return 0;
}
