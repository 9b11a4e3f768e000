// The geodetic set-up loader and the datum transformation on a header list
// read from arbitrary bytes (a command-buffer block of entry images): a
// set-up or its failure messages, never a write outside the set-up's tables
// or a read past a record. The first byte, when odd, puts a usable survey
// datum and projection ahead of the records read, so that the loader gets
// past its first checks. Every kind pair is then converted both ways on
// what was loaded, with the scale and convergence there: a result or a
// conversion reported as not done, never a crash. A point definition and a
// position item cut from the input are converted and made into a result
// record on what was loaded. A chart datum on the loaded set-up takes each
// of its vertical references and one cut from the input, with no model
// description to be found: status bits and -999 results, never a NaN
// height or a crash, and its height conversions on what was set up.
#include "legacy_geodesy/GeodeticSetup.h"
#include "legacy_geodesy/geoid/GeoidInfo.h"
#include "legacy_geodesy_base/geoid/GeoidModelSettings.h"
#include "legacy_geodesy/trafo/ChartDatum.h"
#include "legacy_geodesy/trafo/DatumTrafo.h"
#include "legacy_geodesy/trafo/GeodeticSetupLoader.h"
#include "legacy_geodesy/trafo/PositionRecords.h"
#include "project/definitions/SysDefList.h"
#include "project/header/HdrList.h"
#include "project/settings/ProjectSettings.h"
#include "tests/project/support/MemoryCommandBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The record's bytes from the input from `at`, zero past its end.
template <typename Record>
Record Cut(const std::uint8_t* data, std::size_t size, std::size_t at) {
    Record record;
    if (at < size) std::memcpy(record.bytes.data(), data + at, std::min(record.bytes.size(), size - at));
    return record;
}

void AddBase(CHdrList& list) {
    std::uint8_t datum[72] = {};
    const std::int32_t one = 1;
    const double a = 6378388.0, unit = 1.0, inverseFlattening = 297.0;
    std::memcpy(datum, &one, 4);
    std::memcpy(datum + 4, "ED50", 4);
    std::memcpy(datum + 48, &a, 8);
    std::memcpy(datum + 56, &unit, 8);
    std::memcpy(datum + 64, &inverseFlattening, 8);
    list.AddRecord(13, 72, datum, -1);
    std::uint8_t projection[80] = {};
    std::memcpy(projection, &one, 4);
    list.AddRecord(16, 80, projection, -1);
    std::uint8_t tm[64] = {};
    const double k = 0.9996;
    std::memcpy(tm + 56, &k, 8);
    list.AddRecord(17, 64, tm, -1);
}

// The chart datum on what was loaded: both vertical references of the
// set-up, a chart datum record and a record with a reference at byte 32
// cut from the input; the conversions in every mode after each.
void DriveChartDatum(const CDatumTrafo& trafo, const std::uint8_t* data, std::size_t size) {
    // A model source that answers nothing: every model is missing. The
    // project settings are made once.
    static const int source = (SetGeoidModelSource(-1), 0);
    (void)source;
    static CProjectSettings settings(0, 1);
    CChartDatum chart;
    chart.SetProjectSettings(&settings);
    chart.SetSetup(&trafo.CurrentSetup(), trafo.SurveyIndex(), trafo.TargetIndex());
    GeoidModelPair pair{};
    std::memcpy(&pair, data + 9, std::min(sizeof pair, size - 9));
    std::uint8_t at32[32 + sizeof(VerticalReference)] = {};
    std::memcpy(at32, data + 9, std::min(sizeof at32, size - 9));
    const auto convert = [&] {
        for (int mode = 0; mode < 3; ++mode) {
            double p[3] = {512345.5, 5812345.25, 10.0};
            const double T = chart.ConvertWithHeights(p, 1, 0, 0, -2, 0, mode);
            if (std::isnan(T) || std::isnan(p[2])) std::abort();
            chart.ConvertWithFallback(p, 0, 1, -2, 0, 0);
            if (std::isnan(p[2])) std::abort();
        }
    };
    chart.SetFromSetup(&chart.CurrentSetup(), false);
    convert();
    chart.SetFromSetupIfChanged(&chart.CurrentSetup(), true);
    convert();
    chart.SetFromChartDatumRecord(&pair, (data[0] & 4) != 0);
    convert();
    chart.SetFromRecordAt32IfChanged(at32);
    convert();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 9) return 0;
    const bool base = (data[0] & 1) != 0;
    std::int32_t count;
    std::uint32_t recordSize;
    std::memcpy(&count, data + 1, 4);
    std::memcpy(&recordSize, data + 5, 4);
    MemoryCommandBuffer buffer;
    buffer.AddBlock(23, 0, recordSize);
    buffer.SetBlockBytes(0, std::vector<std::uint8_t>(data + 9, data + size));
    buffer.SetRecordCount(0, count);

    CHdrList list;
    if (base) AddBase(list);
    list.ReadFromIpc(buffer, 1);

    CSysDefList systems;
    sSysDef gnss;
    std::memset(&gnss, 0, sizeof gnss);
    gnss.systemType = 11;
    gnss.systemId = 1;
    if ((data[0] & 2) != 0) systems.AddTail(gnss);

    GeodeticSetup setup;
    LoadGeodeticSetup(&setup, &list, &systems, 2);
    CDatumTrafo trafo;
    trafo.Load(&list, &systems, data[0] >> 4 & 3, data[0] >> 6, 2);
    trafo.SetSetup(nullptr, 1, 0);
    trafo.Rebuild();

    static constexpr int kKinds[] = {0, 1, 2, 9};
    const double start[4][3] = {{52.0, 4.0, 10.0}, {512345.5, 5812345.25, 10.0}, {3900000.0, 300000.0, 5000000.0},
                                {512345.5, 5812345.25, 10.0}};
    for (int from = 0; from < 4; ++from)
        for (int to = 0; to < 4; ++to)
            for (int datums = 0; datums < 4; ++datums) {
                double p[3] = {start[from][0], start[from][1], start[from][2]};
                trafo.Convert(p, kKinds[from], kKinds[to], datums & 1, datums >> 1, 0);
                trafo.GetScaleFactor(p, kKinds[to], datums >> 1, 0);
            }

    PointDefinition definition = Cut<PointDefinition>(data, size, 9);
    trafo.ConvertPointDefinition(definition);
    PositionItem item = Cut<PositionItem>(data, size, 9);
    PositionResultRecord result;
    for (int datum = -1; datum < 2; ++datum) trafo.MakeResultRecord(item, result, datum);
    DriveChartDatum(trafo, data, size);
    return 0;
}
