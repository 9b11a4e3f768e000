// EPSG codes of a WKT 1 CRS written anywhere, with or without AUTHORITY
// nodes: by authority, by the dataset's names after the name rewriting of
// the name tables, and for a projected CRS by its projection parameters
// against those of the projected CRSs on the same base.

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "geo2/epsg/EpsgBaseUnit.h"
#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/epsg/EpsgStatement.h"
#include "geo2/wkt/WktObject.h"
#include "geo2/wkt/WktPredicates.h"

namespace Orv::geo2 {
namespace {

using wkt::wkt_object;

constexpr sql_token crs_table("epsg_coordinatereferencesystem");

// The datum's code by its authority, its name, or its name rewritten
// towards the dataset's spelling.
epsg_code datum_code_of(epsg_database& reader, const wkt_object& datum) {
    // The steps go from the surest to the loosest, and the first nonzero code ends the search. The
    // name is tried as written before normalize_datum_name changes it in place, so a correct
    // spelling is not rewritten away.
    if (const epsg_code code = epsg_database::authority_code(&datum); code != 0) return code;
    std::string name = datum.name();
    if (const epsg_code code = reader.code_by_name(epsg_database::name_map::geodetic_datums, name); code != 0) {
        return code;
    }
    reader.normalize_datum_name(name);
    return reader.code_by_name(epsg_database::name_map::geodetic_datums, name);
}

// The unit named after "UoM" in the coordinate system's name.
epsg_code unit_of_coordinate_system(epsg_database& reader, epsg_code crs) {
    // Goes from the CRS to its coordinate system and lets axes_wkt report the unit it reads from
    // that system's name. The axis text it produces is not needed here. The result is 0 when the
    // CRS has no single coordinate system.
    const epsg_code cs = reader.select_unique_code("coord_ref_sys_code", crs, "coord_sys_code", crs_table);
    if (cs == 0) return 0;
    epsg_code unit = 0;
    std::string dropped;
    reader.axes_wkt(reader.coordinate_system_name(cs), unit, dropped);
    return unit;
}

// Two look-ups in a row: the CRS gives its conversion, and the conversion, as a coordinate
// operation, gives its method.
epsg_code method_of_projected_crs(epsg_database& reader, epsg_code projected) {
    const epsg_code conversion =
        reader.select_unique_code("coord_ref_sys_code", projected, "projection_conv_code", crs_table);
    return reader.select_unique_code("coord_op_code", conversion, "coord_op_method_code", "epsg_coordoperation");
}

bool contains_utm(const std::string& name) { return name.find("UTM") != std::string::npos; }

// The Greenwich longitude, in degrees, of the prime meridian of the CRS's
// datum; NaN when the dataset does not give it.
double meridian_degrees_of_crs(epsg_database& reader, epsg_code crs) {
    sqlite3_stmt* row = reader.select_datum_row(reader.datum_code_of_crs(crs));
    if (row == nullptr) return std::nan("");
    // The row is a live statement, so the scope must be set up before any of the returns below to
    // release it on each path.
    const epsg_detail::statement_scope scope{row};
    const epsg_code meridian_code = epsg_detail::column_code(row, 2);
    datum_meridian meridian;
    if (!reader.get_prime_meridian(meridian_code, std::string(), meridian)) return std::nan("");
    // The meridian is held in radians while the text is compared in degrees: pi / 2 becomes 90.
    return meridian.longitude() * 180.0 / std::numbers::pi;
}

}  // namespace

// Writes the parameters as the body of a PROJCS and parses that into node. identify_codes does
// this for the text and for each candidate, so both sides are compared as trees built by the same
// writer.
bool epsg_database::projection_parameters_tree(const projection_parameter_map& parameters,
                                               wkt::wkt_object* node) const {
    if (node == nullptr) return false;
    std::string dropped;
    node->parse("PROJCS[" + parameters_wkt(0, parameters, dropped, true) + "]");
    return true;
}

// Fills codes in a fixed order: geographic, geocentric, projected, compound and vertical, then the
// flags, units, extent and method. Later steps build on the earlier codes; the parameter search,
// for one, needs the geographic CRS. A code of 0 means not found. Codes may be partly filled when
// the result is false.
bool epsg_database::identify_codes(const wkt::wkt_object& tree, wkt_epsg_codes& codes) {
    guard hold(mutex_);
    codes = wkt_epsg_codes();
    const wkt_object* x = &tree;
    // A root that is not itself a CRS is taken as a wrapper, and its first child is searched
    // instead. An empty tree returns false with codes already reset.
    if (!wkt::wkt_is_geodetic_crs(tree)) {
        if (tree.children().empty()) return false;
        x = &tree.children().front();
    }
    epsg_code_pairs scratch;

    const wkt_object* geographic = x->find("GEOGCS");
    if (geographic != nullptr) {
        // Each CRS is sought by authority first, then by name, then by looser means, and each step
        // runs only while the code is still 0.
        codes.geographic_crs = authority_code(geographic);
        if (codes.geographic_crs == 0) {
            std::string name = geographic->name();
            codes.geographic_crs = code_by_name(geographic_crs_codes, name);
            if (codes.geographic_crs == 0) {
                apply_crs_name_alias(name);
                codes.geographic_crs = code_by_name(geographic_crs_codes, name);
            }
            if (codes.geographic_crs == 0) {
                // The aliases are spelled with blanks and no prefix; ESRI
                // writes the same names as GCS_OSGB_1936.
                std::string spelled = name.size() > 4 && name.compare(0, 4, "GCS_") == 0 ? name.substr(4) : name;
                // GCS_OSGB_1936 becomes "OSGB 1936" before the alias table is asked again.
                std::replace(spelled.begin(), spelled.end(), '_', ' ');
                const std::string before = spelled;
                apply_crs_name_alias(spelled);
                // The new spelling is looked up only when an alias applied to it; dropping the
                // prefix and underscores alone does not lead to a look-up.
                if (spelled != before) codes.geographic_crs = code_by_name(geographic_crs_codes, spelled);
            }
            if (codes.geographic_crs == 0) {
                // A GEOGCS may carry the name of a geocentric CRS. Its geographic 3D companion
                // then serves as the geographic code.
                codes.geocentric_crs = code_by_name(geocentric_crs_codes, name);
                if (codes.geocentric_crs != 0) {
                    codes.geographic_crs = geographic_3d_crs_of(codes.geocentric_crs, "geocentric", scratch);
                }
            }
        }
        if (codes.geographic_crs == 0) {
            if (const wkt_object* datum = geographic->find("DATUM"); datum != nullptr) {
                codes.geodetic_datum = datum_code_of(*this, *datum);
                // The datum decides only if a single current geographic 2D CRS uses it; with
                // several, the code stays 0 and the query below narrows the choice.
                codes.geographic_crs = select_unique_code("datum_code", codes.geodetic_datum, "coord_ref_sys_code",
                                                          crs_table,
                                                          "COORD_REF_SYS_KIND='geographic 2D' AND DEPRECATED=0");
                // A datum with a lat-lon and a lon-lat CRS (RGF93 v1 and
                // its lon-lat twin): a text that states no axis order is
                // the one the datum's projected CRSs are based on, when
                // only one of them is.
                if (codes.geographic_crs == 0 && codes.geodetic_datum != 0 && geographic->child("AXIS") == nullptr) {
                    codes.geographic_crs = select_unique_code(
                        "datum_code", codes.geodetic_datum, "coord_ref_sys_code", crs_table,
                        "COORD_REF_SYS_KIND='geographic 2D' AND DEPRECATED=0 AND coord_ref_sys_code IN (SELECT "
                        "base_crs_code FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_kind='projected' "
                        "AND deprecated=0)");
                }
            }
        }
        // A name or a datum found without the prime meridian: Belge 1950 on
        // Brussels is not Belge 1950 on Greenwich. The CRS on the text's
        // meridian among the longitude-rotated twins stands in; none, none.
        const wkt_object* primem = geographic->child("PRIMEM");
        // An authority code is taken at its word and skips this check. Value 0 of PRIMEM is its
        // name and value 1 its longitude, hence the need for two values.
        if (codes.geographic_crs != 0 && authority_code(geographic) == 0 && primem != nullptr &&
            primem->value_count() >= 2) {
            const double written = primem->value_double(1);
            // A meridian the dataset does not give decides nothing.
            const auto on_meridian = [&](epsg_code crs) {
                const double stored = meridian_degrees_of_crs(*this, crs);
                // The tolerance of 1e-7 degrees absorbs rounding in the written longitude. Against
                // a stored 0, a written 0.00000005 passes and 4.367975 does not.
                return crs != 0 && (std::isnan(stored) || std::fabs(stored - written) <= 1e-7);
            };
            if (!on_meridian(codes.geographic_crs)) {
                // greenwich_crs_of leads from a rotated CRS to its Greenwich twin. A CRS without
                // an entry is taken as the Greenwich one itself, so the search works from either
                // side.
                const auto twin = greenwich_crs_of.find(codes.geographic_crs);
                const epsg_code greenwich = twin != greenwich_crs_of.end() ? twin->second : codes.geographic_crs;
                epsg_code found = on_meridian(greenwich) ? greenwich : 0;
                // The map is walked backwards for the rotated CRSs on the same Greenwich twin. The
                // test on found keeps the first one that fits and spares the remaining meridian
                // look-ups.
                for (const auto& [rotated, base] : greenwich_crs_of) {
                    if (base == greenwich && found == 0 && on_meridian(rotated)) found = rotated;
                }
                codes.geographic_crs = found;
                // A datum code found earlier belongs to the CRS just replaced, so it has to follow
                // the new one. If it was never set, it stays 0.
                if (codes.geodetic_datum != 0 && found != 0) codes.geodetic_datum = datum_code_of_crs(found);
            }
        }
        if (codes.geographic_crs != 0 && codes.geocentric_crs == 0) {
            // The geographic code can be of a 2D or a 3D CRS, for example when it came from an
            // authority or a geocentric name, so both kinds are tried.
            codes.geocentric_crs = geocentric_crs_of(codes.geographic_crs, "geographic 2D", scratch);
            if (codes.geocentric_crs == 0) {
                codes.geocentric_crs = geocentric_crs_of(codes.geographic_crs, "geographic 3D", scratch);
            }
        }
    }

    // A GEOCCS node overrides the geocentric code derived above from the geographic one.
    if (const wkt_object* geocentric = x->find("GEOCCS"); geocentric != nullptr) {
        codes.geocentric_crs = authority_code(geocentric);
        if (codes.geocentric_crs == 0) codes.geocentric_crs = code_by_name(geocentric_crs_codes, geocentric->name());
        if (codes.geocentric_crs == 0) {
            if (const wkt_object* datum = geocentric->find("DATUM"); datum != nullptr) {
                codes.geodetic_datum = datum_code_of(*this, *datum);
                codes.geocentric_crs = select_unique_code("datum_code", codes.geodetic_datum, "coord_ref_sys_code",
                                                          crs_table, "COORD_REF_SYS_KIND='geocentric'");
            }
        }
        if (codes.geocentric_crs != 0) {
            // Replaces any geographic code found so far, so that the pair belongs together.
            codes.geographic_crs = geographic_3d_crs_of(codes.geocentric_crs, "geocentric", scratch);
        }
    }

    const wkt_object* projected = x->find("PROJCS");
    if (projected != nullptr) {
        codes.projected_crs = authority_code(projected);
        if (codes.projected_crs == 0) codes.projected_crs = code_by_name(projected_crs_codes, projected->name());
        // The comparison by parameters starts from the projected CRSs on the known base, so it
        // cannot run without a geographic code.
        if (codes.geographic_crs != 0 && codes.projected_crs == 0) {
            std::vector<epsg_code> methods;
            wkt_object reference;
            if (const wkt_object* projection = projected->find("PROJECTION"); projection != nullptr) {
                methods = projection_method_codes(projection->name());
                projection_parameter_map parameters;
                for (const wkt_object& child : projected->children()) {
                    if (child.keyword_is("PARAMETER")) {
                        // The name is cleaned and the rotation parameter renamed before it becomes
                        // a key, because the trees are compared by these names.
                        std::string key = cleaned_epsg_name(child.name(), 2);
                        rename_xy_plane_rotation(key);
                        parameters[key] = child.value_double(1);
                    } else if (child.keyword_is("UNIT")) {
                        codes.horizontal_unit = unit_code_of(&child);
                        // The unit joins the map as a parameter, so it is written into the
                        // reference tree with the rest. A unit that is not recognised counts as
                        // 9001 here, while codes.horizontal_unit stays 0 and is sought again
                        // further down.
                        parameters["UNIT"] = codes.horizontal_unit == 0 ? 9001.0
                                                                        : static_cast<double>(codes.horizontal_unit);
                    }
                }
                // The same methods are passed here and for each candidate below, so that both
                // sides are brought to the same form before they are compared.
                normalize_projection_parameters(methods, parameters);
                projection_parameters_tree(parameters, &reference);
            }
            auto candidates = projected_crs_candidates(codes.geographic_crs, methods);
            // A CRS on another meridian also gets the candidates of its Greenwich twin, since
            // projected CRSs may be based on either.
            if (const auto greenwich = greenwich_crs_of.find(codes.geographic_crs); greenwich != greenwich_crs_of.end()) {
                const auto more = projected_crs_candidates(greenwich->second, methods);
                candidates.insert(candidates.end(), more.begin(), more.end());
            }
            epsg_code best = 0;
            std::string best_name;
            for (const auto& [crs, conversion] : candidates) {
                // The text states the angles in its GEOGCS unit, as composed.
                crs_row projected;
                crs_row base;
                // The unit comes from the coordinate system of the candidate's base CRS. If either
                // row cannot be read, the angles are taken in unit 9102.
                const epsg_code unit = read_crs_row(crs, projected) && read_crs_row(projected.base, base)
                                           ? epsg_detail::geographic_unit(*this, base.cs)
                                           : 9102;
                projection_parameter_map parameters = epsg_detail::conversion_parameters_in(*this, conversion, unit);
                normalize_projection_parameters(methods, parameters);
                wkt_object candidate;
                projection_parameters_tree(parameters, &candidate);
                if (!reference.equals(candidate, true)) continue;
                const auto found = crs_names.find(crs);
                const std::string name = found == crs_names.end() ? std::string() : found->second;
                // Several CRSs can share the same parameters. The first match is kept until a
                // later one brings "UTM" into a name that lacked it, or has a shorter name; at
                // equal length the earlier one stays.
                if (best == 0 || (contains_utm(name) && !contains_utm(best_name)) || name.size() < best_name.size()) {
                    best = crs;
                    best_name = name;
                }
            }
            if (best != 0) {
                codes.projected_crs = best;
                // Recorded now from the CRS chosen, so the step near the end that fills a missing
                // method leaves it alone.
                codes.projection_method = method_of_projected_crs(*this, best);
            }
        }
        if (codes.geographic_crs == 0 && codes.projected_crs != 0) {
            // The reverse path: a projected CRS known by authority or name supplies the base that
            // the GEOGCS did not reveal.
            codes.geographic_crs = select_unique_code("coord_ref_sys_code", codes.projected_crs, "base_crs_code", crs_table);
        }
    }

    const wkt_object* compound = x->find("COMPD_CS");
    const wkt_object* vertical = x->find("VERT_CS");
    if (compound != nullptr) {
        codes.compound_crs = authority_code(compound);
        if (codes.compound_crs == 0) codes.compound_crs = code_by_name(compound_crs_codes, compound->name());
        // With the compound CRS known, the dataset supplies its parts. The vertical code is set
        // from it outright, while horizontal codes already read from the text are kept.
        if (codes.compound_crs != 0) {
            codes.vertical_crs =
                select_unique_code("coord_ref_sys_code", codes.compound_crs, "cmpd_vertcrs_code", crs_table);
            const epsg_code horizontal =
                select_unique_code("coord_ref_sys_code", codes.compound_crs, "cmpd_horizcrs_code", crs_table);
            // The horizontal part may be geographic or projected, and its kind decides which code
            // it fills. A projected one also gives its base.
            const std::string kind = crs_kind(horizontal);
            if (kind == "geographic 2D" && codes.geographic_crs == 0) codes.geographic_crs = horizontal;
            if (kind == "projected" && codes.projected_crs == 0) {
                codes.projected_crs = horizontal;
                if (codes.geographic_crs == 0) {
                    codes.geographic_crs = select_unique_code("coord_ref_sys_code", horizontal, "base_crs_code", crs_table);
                }
            }
        } else if (vertical != nullptr) {
            // Without a compound code the vertical part is identified by itself, and the compound
            // CRS is then sought from the two parts.
            const std::string vertical_name = vertical->name();
            codes.vertical_crs = authority_code(vertical);
            if (codes.vertical_crs == 0) codes.vertical_crs = code_by_name(vertical_crs_codes, vertical_name);
            if (codes.vertical_crs == 0) {
                if (const wkt_object* datum = x->find("VERT_DATUM"); datum != nullptr) {
                    codes.vertical_datum = authority_code(datum);
                    if (codes.vertical_datum == 0) codes.vertical_datum = vertical_datum_code_from_name(datum->name());
                    if (codes.vertical_datum != 0) {
                        codes.vertical_unit = unit_code_of(vertical);
                        // One datum can serve several vertical CRSs, such as heights and depths or
                        // metres and feet, so the axis direction and the unit take part in the
                        // choice.
                        codes.vertical_crs =
                            vertical_crs_of_datum(codes.vertical_datum, first_axis_direction(vertical), codes.vertical_unit);
                    }
                }
            }
            // The loosest match by name comes last, after the exact name and the datum have
            // failed.
            if (codes.vertical_crs == 0) codes.vertical_crs = vertical_crs_code_from_name(vertical_name);
            // A provisional answer that the compound look-up below needs; the flag is set again
            // for the final result after this block.
            codes.horizontal_identified =
                (geographic != nullptr && codes.geographic_crs != 0) || (projected != nullptr && codes.projected_crs != 0);
            if (codes.vertical_crs != 0 && codes.horizontal_identified) {
                // A projected CRS comes before its geographic base, because the compound CRS is
                // built on the outermost horizontal one.
                const epsg_code horizontal = codes.projected_crs != 0 ? codes.projected_crs : codes.geographic_crs;
                if (horizontal != 0) codes.compound_crs = compound_crs_of(horizontal, codes.vertical_crs);
                const auto greenwich = greenwich_crs_of.find(codes.geographic_crs);
                // If the text's meridian has no compound CRS of its own, the Greenwich twin is
                // tried with the same vertical CRS.
                if (codes.compound_crs == 0 && greenwich != greenwich_crs_of.end()) {
                    codes.compound_crs = compound_crs_of(greenwich->second, codes.vertical_crs);
                }
            }
        }
        codes.vertical_identified = vertical != nullptr && codes.vertical_crs != 0;
        // The unit written in the text comes first; the dataset's unit for the vertical CRS is
        // used only when the text gives none that is recognised.
        if (vertical != nullptr && codes.vertical_unit == 0) codes.vertical_unit = unit_code_of(vertical);
        if (codes.vertical_unit == 0 && codes.vertical_crs != 0) {
            codes.vertical_unit = unit_of_coordinate_system(*this, codes.vertical_crs);
        }
    }

    if (projected != nullptr) {
        // A PROJCS counts as identified only together with its GEOGCS: the node must be there and
        // both codes must be known.
        codes.horizontal_identified = geographic != nullptr && codes.geographic_crs != 0 && codes.projected_crs != 0;
    } else if (geographic != nullptr) {
        codes.horizontal_identified = codes.geographic_crs != 0;
    }
    // For a compound text, knowing both parts is not enough; the pair must also exist as a
    // compound CRS in the dataset.
    codes.identified = compound != nullptr
                           ? codes.horizontal_identified && codes.vertical_identified && codes.compound_crs != 0
                           : codes.horizontal_identified;

    if (codes.horizontal_unit == 0) {
        const wkt_object* horizontal = projected != nullptr ? projected : geographic;
        if (horizontal != nullptr) {
            // The unit is taken from the CRS node's own children, because the GEOGCS inside a
            // PROJCS has a UNIT of its own, for angles.
            if (const wkt_object* unit = horizontal->child("UNIT"); unit != nullptr) {
                codes.horizontal_unit = unit_code_of(unit);
            }
        }
        // The dataset's unit stands in only for an identified CRS, and that of the projected CRS
        // is preferred to that of its base.
        if (codes.horizontal_unit == 0 && codes.horizontal_identified) {
            codes.horizontal_unit =
                unit_of_coordinate_system(*this, codes.projected_crs != 0 ? codes.projected_crs : codes.geographic_crs);
        }
    }

    if (codes.identified) {
        // The outermost CRS is chosen: compound before projected, and projected before geographic.
        const epsg_code crs = codes.compound_crs != 0    ? codes.compound_crs
                              : codes.projected_crs != 0 ? codes.projected_crs
                                                         : codes.geographic_crs;
        codes.extent = select_unique_code("coord_ref_sys_code", crs, "extent_code", crs_table);
    }

    if (codes.projection_method == 0) {
        if (const wkt_object* projection = x->find("PROJECTION"); projection != nullptr) {
            // An identified projected CRS gives the method of its own conversion. Otherwise the
            // PROJECTION name decides, and where it stands for several methods the first is taken.
            if (codes.projected_crs != 0 && codes.horizontal_identified) {
                codes.projection_method = method_of_projected_crs(*this, codes.projected_crs);
            } else if (const std::vector<epsg_code> methods = projection_method_codes(projection->name());
                       !methods.empty()) {
                codes.projection_method = methods.front();
            }
        }
    }

    // This has to come last. A fitted system is a local one laid over the CRS found, so the codes
    // of that CRS remain but the text as a whole does not count as identified.
    if (x->find("FITTED_CS") != nullptr) {
        codes.identified = false;
        codes.fitted = true;
    }
    return codes.identified;
}

// Parses the text before identify_codes takes the lock, so the database is not held during
// parsing.
bool epsg_database::identify_codes_in_text(const std::string& text, wkt_epsg_codes& codes) {
    const wkt::wkt_object tree(text);
    return identify_codes(tree, codes);
}

}  // namespace Orv::geo2
