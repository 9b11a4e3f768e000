// The coordinate reference systems of the WKT writer: a whole coordinate
// manager, and its geographic, projected, vertical and compound CRSs.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "geo2/datums/GeodeticDatum.h"
#include "geo2/datums/VerticalDatum.h"
#include "geo2/items/Vocabulary.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/manager/TransformManager.h"
#include "geo2/projections/MapProjection.h"
#include "geo2/wkt/WktWriter.h"

namespace Orv::geo2::wkt {

namespace {

namespace kw = vocab::wkt;

constexpr std::uint16_t kind_geographic = 2;
constexpr std::uint16_t kind_projected = 4;

// The datum as a CRS of the manager: in the manager's angular unit.
geodetic_datum in_manager_unit(const coordinate_manager& manager, const geodetic_datum& datum) {
    geodetic_datum copy(datum);
    copy.set_unit(unit_of_measure::resolve(manager.angular_unit, 2));
    return copy;
}

}  // namespace

bool collect_parameter_values(const map_projection& p, std::vector<std::pair<std::int32_t, double>>& out) {
    out.clear();
    for (const auto& [id, text] : collect_set_parameters(p)) {
        const projection_parameter_id_t pid{id};
        if (p.kind(pid) != 0) out.emplace_back(id, p.value(pid));
    }
    return !out.empty();
}

bool collect_parameter_texts(const map_projection& p, bool skip_id_0,
                             std::vector<std::pair<std::int32_t, std::string>>& out) {
    out = collect_set_parameters(p);
    if (skip_id_0 && !out.empty() && out.front().first == 0) out.erase(out.begin());
    return !out.empty();
}

bool wkt_writer::write_manager(coordinate_manager& manager, wkt_object& node, bool to_wgs84) {
    node.clear();
    if (!manager.is_prepared()) manager.prepare();
    if (!manager.is_prepared()) return false;
    const geodetic_datum* current = manager.current_datum();
    if (current == nullptr) return false;

    bool result = true;
    std::unique_ptr<transformation> wgs84;
    if (to_wgs84) {
        // The Helmert is read from the paths, which a manager not built yet
        // lacks; a built copy answers without changing the manager written.
        coordinate_manager built;
        coordinate_manager* source = &manager;
        if (manager.datum_operations().empty() && manager.transformation_operations().empty()) {
            built = manager;
            built.rebuild();
            source = &built;
        }
        // A WGS 84 datum the rebuild added itself is no part of the text.
        const geodetic_datum* reference = source->wgs84_datum();
        if (reference != nullptr && reference->status() != status_made_link) wgs84 = source->wgs84_matrix();
    }
    if (wgs84) {
        result = write_datum_crs(manager, *current, wgs84.get(), node, false);
    } else {
        std::vector<const geodetic_datum*> order;
        const std::int32_t current_index = manager.current_datum_index();
        if (manager.get_datum(current_index) != nullptr) order.push_back(manager.get_datum(current_index));
        // What the manager made itself (status 11) is no part of the text.
        for (std::int32_t i = 0; i < manager.datum_count(); ++i)
            if (i != current_index && manager.get_datum(i)->status() != status_made_link)
                order.push_back(manager.get_datum(i));
        for (const geodetic_datum* entry : order) {
            wkt_object child;
            if (write_datum_crs(manager, *entry, nullptr, child, entry != current)) node.add_child(child);
        }
        for (const transformation_definition& definition : manager.transformation_definitions()) {
            // Its own status: a null transformation read from the text counts
            // as status 11 too, and is the user's link, not the manager's.
            if (definition.status() == status_made_link) continue;
            wkt_object child;
            if (write_transformation_definition(manager, definition, child)) node.add_child(child);
        }
        if (const vertical_datum* vertical = manager.find_vertical_datum(manager.current_datum_index())) {
            wkt_object child;
            if (write_vertical_datum(*vertical, manager, child)) node.add_child(child);
        }
    }
    if (!settings.name.empty()) {
        // The record's name only asks for METADATA: a copy carries the CRS's
        // name, so an unnamed CRS leaves the next write its request.
        wkt_settings named = settings;
        named.name = !manager.name().empty() ? manager.name() : current->name();
        wkt_object metadata;
        if (write_metadata(named, metadata)) node.add_child(metadata);
    }
    return result;
}

std::string wkt_writer::manager_wkt(coordinate_manager& manager, bool to_wgs84) {
    wkt_object node;
    return render(write_manager(manager, node, to_wgs84), node);
}

bool wkt_writer::write_first_manager(transform_manager& managers, wkt_object& node) {
    node.clear();
    coordinate_manager* first = managers.get(0);
    return first != nullptr && write_manager(*first, node, false);
}

std::string wkt_writer::first_manager_wkt(transform_manager& managers) {
    wkt_object node;
    return render(write_first_manager(managers, node), node);
}

bool wkt_writer::write_datum_crs(coordinate_manager& manager, const geodetic_datum& datum, const transformation* t,
                                 wkt_object& node, bool skip_engineering) {
    const projection* p = manager.projection_for_datum(datum.name());
    const vertical_datum* vertical = manager.find_vertical_datum_by_datum_name(datum.name());
    const geodetic_datum copy = in_manager_unit(manager, datum);

    wkt_object crs;
    bool written = false;
    if (p != nullptr && p->get_map_projection() != nullptr)
        written = vertical != nullptr ? write_projected_compound_crs(manager, *vertical, *p, copy, t, crs)
                                      : write_projected_crs(manager, *p, copy, t, crs, true);
    else
        written = vertical != nullptr ? write_geographic_compound_crs(manager, *vertical, copy, t, crs)
                                      : write_geographic_crs(copy, t, crs, true);
    if (!written) return false;

    const engineering_datum& engineering = manager.get_engineering_datum();
    if (engineering.local_grid() != nullptr && !skip_engineering)
        return write_engineering_crs(manager, engineering, crs, node);
    node = std::move(crs);
    return true;
}

std::string wkt_writer::datum_crs_wkt(coordinate_manager& manager, const geodetic_datum& datum,
                                      const transformation* t, bool skip_engineering) {
    wkt_object node;
    return render(write_datum_crs(manager, datum, t, node, skip_engineering), node);
}

bool wkt_writer::write_crs_for_datum(coordinate_manager& manager, const std::string& datum_name,
                                     std::uint16_t kind_flags, wkt_object& node) {
    node.clear();
    if (datum_name == manager.current_datum_name()) {
        const geodetic_datum* entry = manager.find_datum(datum_name);
        if (kind_flags == manager.crs_kind_flags())
            return entry != nullptr && write_datum_crs(manager, *entry, nullptr, node, false);
        if (entry == nullptr) return false;
        const geodetic_datum copy = in_manager_unit(manager, *entry);
        if ((kind_flags & kind_projected) != 0) {
            const projection* p = manager.projection_for_datum(datum_name);
            return p != nullptr && p->get_map_projection() != nullptr &&
                   write_projected_crs(manager, *p, copy, nullptr, node, true);
        }
        return (kind_flags & kind_geographic) != 0 && write_geographic_crs(copy, nullptr, node, true);
    }
    const geodetic_datum* entry = (kind_flags & kind_geographic) != 0 ? manager.find_datum(datum_name) : nullptr;
    return entry != nullptr && write_datum_crs(manager, *entry, nullptr, node, true);
}

std::string wkt_writer::crs_for_datum_wkt(coordinate_manager& manager, const std::string& datum_name,
                                          std::uint16_t kind_flags) {
    wkt_object node;
    return render(write_crs_for_datum(manager, datum_name, kind_flags, node), node);
}

bool wkt_writer::write_geographic_crs(const geodetic_datum& datum, const transformation* t, wkt_object& node,
                                      bool full) {
    node = make_named_node(kw::geogcs, datum.name());
    if (full) {
        wkt_object child;
        if (write_datum(datum, t, child)) node.add_child(child);
        if (write_prime_meridian(datum.meridian(), datum.unit(), child)) node.add_child(child);
        add_unit(datum.unit(), node);
    }
    add_authority(datum.item_authority(), node);
    return true;
}

std::string wkt_writer::geographic_crs_wkt(const geodetic_datum& datum, const transformation* t, bool full) {
    wkt_object node;
    return render(write_geographic_crs(datum, t, node, full), node);
}

bool wkt_writer::write_datum(const geodetic_datum& datum, const transformation* t, wkt_object& node) {
    node = make_named_node(kw::datum, datum.datum().name());
    wkt_object child;
    if (write_ellipsoid(datum.ellipsoid(), child)) node.add_child(child);
    if (t != nullptr && write_transformation(t, true, child)) node.add_child(child);
    add_authority(datum.datum().item_authority(), node);
    return true;
}

std::string wkt_writer::datum_wkt(const geodetic_datum& datum, const transformation* t) {
    wkt_object node;
    return render(write_datum(datum, t, node), node);
}

bool wkt_writer::write_projected_crs(coordinate_manager& manager, const projection& p, const geodetic_datum& datum,
                                     const transformation* t, wkt_object& node, bool full) {
    node.clear();
    const map_projection* map = p.get_map_projection();
    if (map == nullptr) return false;
    // Without the fallback: the map projection's own name would always
    // answer, and the CRS would lose the name of its geographic CRS.
    std::string name = manager.get_name(coordinate_manager::component_projection, false);
    if (name.empty()) {
        name = datum.name() + " / " + map->name();
        manager.set_name(coordinate_manager::component_projection, name);
    }
    node = make_named_node(kw::projcs, name);
    if (full) {
        wkt_object child;
        if (write_geographic_crs(datum, t, child, true)) node.add_child(child);
        write_projection(*map, node, true);
        if (p.grid_shift() != nullptr && write_grid_shift(p.grid_shift(), child)) node.add_child(child);
        add_unit(manager.resolved_linear_unit(), node);
        add_authority(p.item_authority(), node);
    }
    return true;
}

std::string wkt_writer::projected_crs_wkt(coordinate_manager& manager, const projection& p,
                                          const geodetic_datum& datum, const transformation* t, bool full) {
    wkt_object node;
    return render(write_projected_crs(manager, p, datum, t, node, full), node);
}

bool wkt_writer::write_vertical_crs(const vertical_datum& datum, wkt_object& node, bool full) const {
    node = make_named_node(kw::vert_cs, datum.name());
    if (full) {
        wkt_object vertical = make_named_node(kw::vert_datum, datum.datum().name());
        vertical.add_number("2005");
        add_authority(datum.datum().item_authority(), vertical);
        node.add_child(vertical);
        if (datum.depth_axis() || datum.datum().name().find("depth") != std::string::npos)
            add_axis("depth", std::string(vocab::axis::down), node);
        else
            add_axis("height", std::string(vocab::axis::up), node);
        add_unit(datum.unit(), node);
    }
    add_authority(datum.item_authority(), node);
    return true;
}

std::string wkt_writer::vertical_crs_wkt(const vertical_datum& datum, bool full) const {
    wkt_object node;
    return render(write_vertical_crs(datum, node, full), node);
}

bool wkt_writer::write_projected_compound_crs(coordinate_manager& manager, const vertical_datum& vertical,
                                              const projection& p, const geodetic_datum& datum,
                                              const transformation* t, wkt_object& node) {
    std::string name = manager.get_name(coordinate_manager::component_system, true);
    if (name.empty()) {
        name = datum.name();
        if (p.get_map_projection() != nullptr) name += " / " + p.name();
        if (!vertical.name().empty()) name += " + " + vertical.name();
        manager.set_name(coordinate_manager::component_system, name);
    }
    node = make_named_node(kw::compd_cs, name);
    wkt_object child;
    if (write_projected_crs(manager, p, datum, t, child, true)) node.add_child(child);
    if (write_vertical_crs(vertical, child, true)) node.add_child(child);
    add_authority(manager.item_authority(), node);
    return true;
}

bool wkt_writer::write_geographic_compound_crs(coordinate_manager& manager, const vertical_datum& vertical,
                                               const geodetic_datum& datum, const transformation* t,
                                               wkt_object& node) {
    std::string name = manager.get_name(coordinate_manager::component_system, true);
    if (name.empty()) {
        name = datum.name() + " + " + vertical.name();
        manager.set_name(coordinate_manager::component_system, name);
    }
    node = make_named_node(kw::compd_cs, name);
    wkt_object child;
    if (!write_geographic_crs(datum, t, child, true)) return false;
    node.add_child(child);
    if (!write_vertical_crs(vertical, child, true)) return false;
    node.add_child(child);
    add_authority(manager.item_authority(), node);
    return true;
}

std::string wkt_writer::projected_compound_crs_wkt(coordinate_manager& manager, const vertical_datum& vertical,
                                                   const projection& p, const geodetic_datum& datum,
                                                   const transformation* t) {
    wkt_object node;
    return render(write_projected_compound_crs(manager, vertical, p, datum, t, node), node);
}

std::string wkt_writer::geographic_compound_crs_wkt(coordinate_manager& manager, const vertical_datum& vertical,
                                                    const geodetic_datum& datum, const transformation* t) {
    wkt_object node;
    return render(write_geographic_compound_crs(manager, vertical, datum, t, node), node);
}

}  // namespace Orv::geo2::wkt
