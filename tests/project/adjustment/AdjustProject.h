#pragma once
// A small project for the computation-setup tests: objects with their
// nodes, systems with their observations and node-link header records,
// built by the test that needs them and handed to a setup as its context.

#include "project/adjustment/AdjustDef.h"
#include "project/definitions/NodeDef.h"
#include "project/definitions/ObjDefList.h"
#include "project/definitions/ObsDefList.h"
#include "project/definitions/SysDefList.h"
#include "project/file/FiltDefList.h"
#include "project/header/HdrList.h"
#include "tides/TideSettings.h"

#include <cstring>
#include <memory>

class AdjustProject {
public:
    // Object kinds and node types the tests use.
    static constexpr std::int32_t kVessel = 0;
    static constexpr std::int32_t kStreamer = 1;
    static constexpr std::int32_t kTowed = 3;
    static constexpr std::int32_t kAdjustable = 3;
    static constexpr std::int32_t kFixed = 2;

    sObjDef* Object(std::int32_t id, std::int32_t kind) {
        sObjDef o{};
        sObjDef::Init(o);
        o.id = id;
        o.kind = kind;
        return objects.AddTail(o);
    }
    // A node of the object; its number is the id + 1000.
    sNodeDef* Node(std::int32_t id, std::int32_t object, std::int32_t type = kAdjustable) {
        sNodeDef n{};
        n.id = id;
        n.number = id + 1000;
        n.objectId = object;
        n.type = type;
        return nodes.AddTail(n);
    }
    sSysDef* System(std::int32_t id, std::int32_t type) {
        sSysDef s{};
        s.systemId = id;
        s.systemType = type;
        return systems.AddTail(s);
    }
    sObsDef* Observation(std::int32_t id, std::int32_t type, std::int32_t system, std::int32_t node,
                         std::int32_t toNode = 0) {
        sObsDef d{};
        d.id = id;
        d.type = type;
        d.systemId = system;
        d.nodeId = node;
        d.toNodeId = toNode;
        return observations.AddTail(d);
    }
    // A node link between two nodes, by their ids.
    void Link(std::int32_t firstNode, std::int32_t secondNode) {
        std::uint8_t payload[112] = {};
        const std::int32_t a = firstNode + 1000, b = secondNode + 1000;
        std::memcpy(payload, &a, 4);
        std::memcpy(payload + 4, &b, 4);
        headers.AddRecord(kHdrTypeNodeLink, 112, payload, -1);
    }

    // A setup over this project.
    std::unique_ptr<CAdjustDef> Setup(std::int32_t id = 1) {
        auto def = std::make_unique<CAdjustDef>(id, "setup");
        def->SetContext(&objects, &systems, &observations, &nodes, &filters, &tides);
        return def;
    }
    // Gives the observation an item in that state.
    static void Use(CAdjustDef& def, const sObsDef* obs, std::int32_t usage) {
        if (!def.HasItem(obs->id)) {
            auto item = std::make_unique<sAdjustDefItem>();
            item->FromObservation(obs, true);
            def.AddItem(std::move(item));
        }
        def.FindItem(obs->id)->image.usage = usage;
    }

    CObjDefList objects;
    CNodeDefList nodes;
    CSysDefList systems;
    CObsDefList observations;
    CFiltDefList filters;
    CHdrList headers;
    Orv::Tides::CTideSettings tides;
};
