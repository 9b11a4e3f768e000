/*
 * Holds the height part of a datum transformation: one height reference with a geoid model, a
 * level model, offset, scale and sides, and the two model objects opened from it. The setters
 * share one path: reset, copy or fill the reference, resolve codes and sides, then open the
 * models. Their IfChanged forms compare first and keep the open models when nothing differs.
 * Opening a model looks up its file through the project settings and may work on a private
 * temporary copy, deleted together with the model. Failures collect as bits in status. The free
 * functions at the end build, copy and compare the plain records.
 */
#include "legacy_geodesy/trafo/ChartDatum.h"

#include "foundation/threads/ThreadName.h"
#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/geoid/GeoidInfo.h"
#include "legacy_geodesy/geoid/GeoidList.h"
#include "legacy_geodesy/geoid/GeoidModel.h"
#include "legacy_geodesy_base/geoid/GeoidModelSettings.h"
#include "legacy_geodesy/geoid/GeoidVocabulary.h"
#include "legacy_geodesy/geoid/HeightModelChecks.h"
#include "legacy_geodesy/shifts/FileLookup.h"
#include "platform/units/UnitLibrary.h"
#include "project/common/LittleEndian.h"
#include "project/settings/ProjectSettings.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

namespace {

// The mode of the project settings objects of this layer.
constexpr int kSettingsMode = 1;

double MetersToUnits(double metres) { return Orv::Platform::Units::MetersToUnits(metres); }

// Every chart datum takes a number of its own for its private copies.
std::atomic<std::uint32_t> nextObjectNumber{1};

std::string Text(const char (&field)[kModelFileNameField]) { return ModelFileNameText(field); }

// Compares the names as ModelFileNameText reads them, not the raw bytes of the two fields.
bool SameText(const char (&a)[kModelFileNameField], const char (&b)[kModelFileNameField]) {
    return Text(a) == Text(b);
}

// The error code overload keeps a file that is missing or cannot be deleted from throwing, which
// matters because the destructor reaches this through ReleaseModels and DropCopy. The outcome is
// dropped on purpose of cleanup only: nothing later depends on it.
void RemoveFile(const std::string& path) {
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

// The set-up's vertical reference 2 when second, else 1; null for no set-up.
const VerticalReference* ReferenceOf(const GeodeticSetup* setup, bool second) {
    // A null set-up is handed on as a null record, so the null rules of SetFromRecord,
    // SetFromRecordIfChanged and EqualsVerticalReference apply to it as well.
    return setup == nullptr ? nullptr : second ? &setup->verticalReference2 : &setup->verticalReference1;
}

// The second half of a "Chart Datum" record when second, else the first.
const VerticalReference* ReferenceOf(const GeoidModelPair* record, bool second) {
    return record == nullptr ? nullptr : second ? &record->reference2 : &record->reference1;
}

// The fields a fill sets from a record or values, the models and the
// scale aside.
bool SameFilledFields(const HeightReference& a, const HeightReference& b) {
    // The combined code needs no test of its own, since ResolveReference derives it from the two
    // ids. The offset is compared exactly, without a tolerance.
    return a.heightSide == b.heightSide && a.geoidSide == b.geoidSide && a.levelSide == b.levelSide &&
           a.geoidId == b.geoidId && a.levelId == b.levelId && a.offset == b.offset &&
           SameText(a.geoidFile, b.geoidFile) && SameText(a.levelFile, b.levelFile);
}

// Calls f with the reference at byte `at` of a record (null for a null
// record), loaded into a local: it need not be aligned in the record.
template <class F>
auto WithReferenceAt(const void* record, std::size_t at, F f) {
    if (record == nullptr) return f(nullptr);
    const auto reference =
        Orv::Project::LoadLE<VerticalReference>(static_cast<const std::uint8_t*>(record) + at);
    // The pointer is to a local and ends with this call, so f may read or copy the record but must
    // not keep its address.
    return f(&reference);
}

}  // namespace

// ---------------------------------------------------------------- construction

CChartDatum::CChartDatum() : objectNumber(nextObjectNumber++) { InitHeightReference(); }

// The reference is read from currentSetup, which the base constructor has to provide first. The
// result of CreateModels is not returned from here; a caller finds a failed model in status.
CChartDatum::CChartDatum(const GeodeticSetup* setup, int surveyIndex, int targetIndex)
    : CDatumTrafo(setup, surveyIndex, targetIndex), objectNumber(nextObjectNumber++) {
    InitHeightReference();
    FillFromVerticalReference(&heightReference, &currentSetup.verticalReference1);
    CreateModels();
}

CChartDatum::CChartDatum(CHdrList* project, const CSysDefList* systems, int surveyIndex, int targetIndex,
                         int messageMode)
    : CDatumTrafo(project, systems, surveyIndex, targetIndex, messageMode), objectNumber(nextObjectNumber++) {
    ReleaseModels();
    InitHeightReference();
    FillFromVerticalReference(&heightReference, &currentSetup.verticalReference1);
    CreateModels();
}

// Releasing the models releases owned project settings as well.
CChartDatum::~CChartDatum() { ReleaseModels(); }

// The models are not shared: the reference is copied without its model pointers and this object
// opens its own. The object number is not assigned either, so the temporary copies of the two
// objects keep different names.
CChartDatum& CChartDatum::operator=(const CChartDatum& other) {
    if (this == &other) return *this;
    ReleaseProjectSettings();
    CDatumTrafo::operator=(other);
    ReleaseModels();
    InitHeightReference();
    // Passing false leaves both model pointers null. Copying them would make two objects delete
    // the same model.
    CopyHeightReference(other.heightReference, heightReference, false);
    CreateModels();
    return *this;
}

// Neither the opened models nor the project settings take part, so an object and its assigned copy
// can be equal although each holds models of its own.
bool CChartDatum::operator==(const CChartDatum& other) const {
    if (this == &other) return true;
    return EqualsCurrentSetup(&other.currentSetup) && surveyIndex == other.surveyIndex &&
           targetIndex == other.targetIndex && EqualsHeightReference(&heightReference, &other.heightReference);
}

// ---------------------------------------------------------------- fills

int CChartDatum::ResolveReference(HeightReference& r) const {
    // This has to run before the ResolveDatum calls: it takes the height selector as given and may
    // replace both model sides by new selectors, which are then turned into sides below.
    r.combinedCode = ResolveVerticalReferenceCodes(r.geoidId, r.geoidSide, r.levelId, r.levelSide, r.offset,
                                                   r.heightSide);
    r.heightSide = ResolveDatum(r.heightSide);
    r.geoidSide = ResolveDatum(r.geoidSide);
    r.levelSide = ResolveDatum(r.levelSide);
    return r.combinedCode;
}

// Returns the combined code, or kGeodesyFailure with the reference untouched when either pointer
// is null. The model pointers and the projected flags are not set here; CreateModel deals with
// them.
int CChartDatum::FillFromVerticalReference(HeightReference* reference, const VerticalReference* record) const {
    if (reference == nullptr || record == nullptr) return kGeodesyFailure;
    VerticalReference normal;
    CopyGeoidModelRecord(normal, *record, false);
    HeightReference& r = *reference;
    r.heightSide = normal.heightDatum;
    // A first value only, overwritten by ResolveReference at the end.
    r.combinedCode = CombineModelCodes(normal.geoidModelCode, normal.levelModelCode);
    r.geoidId = normal.geoidModelCode;
    r.geoidSide = normal.geoidDatum;
    r.offset = normal.verticalOffset;
    r.levelId = normal.levelModelCode;
    r.levelSide = normal.levelDatum;
    // The record is not asked for a scale: the reference takes the number of units in one metre
    // from the unit library.
    r.scale = MetersToUnits(1.0);
    const std::string geoidFile = Text(normal.geoidFileName);
    const std::string levelFile = Text(normal.levelFileName);
    // A name in the record wins over the one of the model list. The lookup uses the ids before
    // they are resolved, so a level id that ResolveReference then sets to kNoLevelModel leaves its
    // file name in place.
    SetModelFileNameText(r.geoidFile, geoidFile.empty() ? GetModelFileName(r.geoidId) : geoidFile);
    SetModelFileNameText(r.levelFile, levelFile.empty() ? GetModelFileName(r.levelId) : levelFile);
    return ResolveReference(r);
}

// The counterpart of FillFromVerticalReference for single values. Here the ids go through
// GetGeoidModelCode first, and the scale is the caller's.
int CChartDatum::FillFromValues(HeightReference* reference, std::int32_t geoidId, std::int32_t geoidSelector,
                                const std::string& geoidFile, std::int32_t levelId, std::int32_t levelSelector,
                                const std::string& levelFile, double offset, double scale,
                                std::int32_t heightSelector) const {
    if (reference == nullptr) return kGeodesyFailure;
    HeightReference& r = *reference;
    r.heightSide = heightSelector;
    r.geoidId = GetGeoidModelCode(geoidId);
    r.geoidSide = geoidSelector;
    r.levelId = GetGeoidModelCode(levelId);
    r.levelSide = levelSelector;
    r.offset = offset;
    r.scale = scale;
    SetModelFileNameText(r.geoidFile, geoidFile.empty() ? GetModelFileName(r.geoidId) : geoidFile);
    SetModelFileNameText(r.levelFile, levelFile.empty() ? GetModelFileName(r.levelId) : levelFile);
    return ResolveReference(r);
}

// ---------------------------------------------------------------- set-up forms

int CChartDatum::SetHeightReference(const HeightReference* reference, bool release) {
    // The reset comes before the null test, so a null reference still clears the object. For the
    // same reason the argument must not be this object's own heightReference, which would be
    // emptied before it is copied.
    ResetHeightReference(release);
    if (reference == nullptr) return kGeodesyFailure;
    CopyHeightReference(*reference, heightReference, false);
    return CreateModels();
}

// Null leaves the current reference and models as they are, unlike SetHeightReference. A model
// that could not be opened has had its id replaced, so asking again for the same reference
// compares unequal and tries once more.
int CChartDatum::SetHeightReferenceIfChanged(const HeightReference* reference) {
    if (reference == nullptr) return kGeodesyFailure;
    if (EqualsHeightReference(&heightReference, reference)) return heightReference.combinedCode;
    return SetHeightReference(reference, true);
}

// One id serves as geoid and level code and one selector for all three sides. The empty names make
// FillFromValues take the file names from the model list.
int CChartDatum::SetGeoid(std::int32_t modelId, double offset, std::int32_t datumSelector, bool release) {
    return SetHeightReferenceValues(modelId, datumSelector, {}, modelId, datumSelector, {}, offset,
                                    MetersToUnits(1.0), datumSelector, release);
}

int CChartDatum::SetGeoidIfChanged(std::int32_t modelId, double offset, std::int32_t datumSelector) {
    const HeightReference& r = heightReference;
    // The set form files the id as both model codes: the combined code it
    // leaves is that of the id taken twice, or the id itself when given so.
    const std::int32_t geoid = GetGeoidModelCode(modelId);
    const bool sameCode = modelId == r.combinedCode || CombineModelCodes(geoid, geoid) == r.combinedCode;
    // The selector is resolved before the comparison because heightSide holds a resolved side, not
    // the selector it came from.
    if (sameCode && offset == r.offset && ResolveDatum(datumSelector) == r.heightSide) return r.combinedCode;
    return SetGeoid(modelId, offset, datumSelector, true);
}

int CChartDatum::SetGeoidAndLevel(std::int32_t geoidId, std::int32_t levelId, double offset, double scale,
                                  std::int32_t datumSelector, bool release) {
    return SetHeightReferenceValues(geoidId, datumSelector, {}, levelId, datumSelector, {}, offset, scale,
                                    datumSelector, release);
}

int CChartDatum::SetGeoidAndLevelIfChanged(std::int32_t geoidId, std::int32_t levelId, double offset,
                                           double scale, std::int32_t datumSelector) {
    const HeightReference& r = heightReference;
    // Offset and scale must be exactly equal; a value that differs only by rounding releases the
    // models and opens them again.
    if (ResolveDatum(datumSelector) == r.heightSide && GetGeoidModelCode(geoidId) == r.geoidId &&
        GetGeoidModelCode(levelId) == r.levelId && offset == r.offset && scale == r.scale)
        return r.combinedCode;
    return SetGeoidAndLevel(geoidId, levelId, offset, scale, datumSelector, true);
}

// The setters that take single values end here. FillFromValues cannot fail at this point, as its
// reference is a member, so the result is that of CreateModels alone.
int CChartDatum::SetHeightReferenceValues(std::int32_t geoidId, std::int32_t geoidSelector,
                                          const std::string& geoidFile, std::int32_t levelId,
                                          std::int32_t levelSelector, const std::string& levelFile, double offset,
                                          double scale, std::int32_t heightSelector, bool release) {
    ResetHeightReference(release);
    FillFromValues(&heightReference, geoidId, geoidSelector, geoidFile, levelId, levelSelector, levelFile, offset,
                   scale, heightSelector);
    return CreateModels();
}

int CChartDatum::SetHeightReferenceValuesIfChanged(std::int32_t geoidId, std::int32_t geoidSelector,
                                                   const std::string& geoidFile, std::int32_t levelId,
                                                   std::int32_t levelSelector, const std::string& levelFile,
                                                   double offset, double scale, std::int32_t heightSelector) {
    if (EqualsHeightReferenceValues(heightReference, geoidId, geoidSelector, geoidFile, levelId, levelSelector,
                                    levelFile, offset, scale, heightSelector))
        return heightReference.combinedCode;
    return SetHeightReferenceValues(geoidId, geoidSelector, geoidFile, levelId, levelSelector, levelFile, offset,
                                    scale, heightSelector, true);
}

// The reset happens for a null record too. createOnNull then decides the rest: when true,
// CreateModels still runs on the fresh reference and clears kChartNotSetUp; when false, the call
// fails and that bit stays set.
int CChartDatum::SetFromRecord(const VerticalReference* record, bool release, bool createOnNull) {
    ResetHeightReference(release);
    const int filled = FillFromVerticalReference(&heightReference, record);
    // The fill can also return kGeodesyFailure for a record that is not null, when its resolved
    // code has that very value; it is then treated like a null record.
    if (!createOnNull && (record == nullptr || filled == kGeodesyFailure)) return kGeodesyFailure;
    return CreateModels();
}

int CChartDatum::SetFromVerticalReference(const VerticalReference* record, bool release) {
    return SetFromRecord(record, release, true);
}

// A null record fails before anything is touched, whatever createOnNull says, so the current
// models stay open. SetFromRecord would have reset them.
int CChartDatum::SetFromRecordIfChanged(const VerticalReference* record, bool createOnNull) {
    if (record == nullptr) return kGeodesyFailure;
    if (EqualsVerticalReference(heightReference, record)) return heightReference.combinedCode;
    return SetFromRecord(record, true, createOnNull);
}

int CChartDatum::SetFromVerticalReferenceIfChanged(const VerticalReference* record) {
    return SetFromRecordIfChanged(record, true);
}

int CChartDatum::SetFromSetup(const GeodeticSetup* setup, bool second, bool release) {
    return SetFromRecord(ReferenceOf(setup, second), release, true);
}

int CChartDatum::SetFromSetupIfChanged(const GeodeticSetup* setup, bool second) {
    return SetFromRecordIfChanged(ReferenceOf(setup, second), true);
}

// Differs from the set-up forms in its false for createOnNull: a null record ends in
// kGeodesyFailure without a run of CreateModels.
int CChartDatum::SetFromChartDatumRecord(const GeoidModelPair* record, bool second, bool release) {
    return SetFromRecord(ReferenceOf(record, second), release, false);
}

int CChartDatum::SetFromChartDatumRecordIfChanged(const GeoidModelPair* record, bool second) {
    return SetFromRecordIfChanged(ReferenceOf(record, second), false);
}

// The record is raw memory with a little-endian vertical reference starting at byte 32, so at
// least 32 bytes plus the size of a VerticalReference must be readable.
int CChartDatum::SetFromRecordAt32(const void* record, bool release) {
    return WithReferenceAt(record, 32, [&](const VerticalReference* r) { return SetFromRecord(r, release, false); });
}

int CChartDatum::SetFromRecordAt32IfChanged(const void* record) {
    return WithReferenceAt(record, 32, [&](const VerticalReference* r) { return SetFromRecordIfChanged(r, false); });
}

// As SetFromRecordAt32, with the vertical reference starting at byte 16.
int CChartDatum::SetFromRecordAt16(const void* record, bool release) {
    return WithReferenceAt(record, 16, [&](const VerticalReference* r) { return SetFromRecord(r, release, false); });
}

int CChartDatum::SetFromRecordAt16IfChanged(const void* record) {
    return WithReferenceAt(record, 16, [&](const VerticalReference* r) { return SetFromRecordIfChanged(r, false); });
}

// ---------------------------------------------------------------- comparisons

bool CChartDatum::EqualsVerticalReference(const HeightReference& reference, const VerticalReference* record) const {
    if (record == nullptr) return false;
    // The record filled as a set-up fills it: names from the model list
    // where the record has none, the codes and sides resolved.
    HeightReference filled;
    // The result is not needed, because the fields it filled are compared. Comparing the record
    // directly would report a difference for an empty file name or an unresolved selector that
    // leads to the same reference.
    FillFromVerticalReference(&filled, record);
    return SameFilledFields(filled, reference);
}

bool CChartDatum::EqualsSetupReference(const GeodeticSetup* setup, bool second) const {
    return EqualsVerticalReference(heightReference, ReferenceOf(setup, second));
}

bool CChartDatum::EqualsChartDatumRecord(const GeoidModelPair* record, bool second) const {
    return EqualsVerticalReference(heightReference, ReferenceOf(record, second));
}

bool CChartDatum::EqualsRecordAt32(const void* record) const {
    return WithReferenceAt(record, 32,
                           [&](const VerticalReference* r) { return EqualsVerticalReference(heightReference, r); });
}

bool CChartDatum::EqualsRecordAt16(const void* record) const {
    return WithReferenceAt(record, 16,
                           [&](const VerticalReference* r) { return EqualsVerticalReference(heightReference, r); });
}

bool CChartDatum::EqualsHeightReferenceValues(const HeightReference& reference, std::int32_t geoidId,
                                              std::int32_t geoidSelector, const std::string& geoidFile,
                                              std::int32_t levelId, std::int32_t levelSelector,
                                              const std::string& levelFile, double offset, double scale,
                                              std::int32_t heightSelector) const {
    HeightReference filled;
    FillFromValues(&filled, geoidId, geoidSelector, geoidFile, levelId, levelSelector, levelFile, offset, scale,
                   heightSelector);
    // The scale counts here, since the values bring their own; a record brings none, so
    // EqualsVerticalReference leaves it out.
    return SameFilledFields(filled, reference) && filled.scale == reference.scale;
}

// ---------------------------------------------------------------- the reference and its models

void CChartDatum::InitHeightReference() {
    // Models still held (a set-up without release) are released here, so
    // that the fresh reference does not drop them unfreed.
    ReleaseGeoidModel(heightReference);
    ReleaseLevelModel(heightReference);
    heightReference = HeightReference{};
    heightReference.scale = MetersToUnits(1.0);
    // Assigning rather than adding the bit also clears the missing-model bits of the previous
    // reference.
    status = kChartNotSetUp;
    totalCorrection = geoidHeight = levelHeight = 0.0;
}

// The models go in both cases, since InitHeightReference releases what is still held. Without
// release, owned project settings stay for the next lookup, and so does a temporary copy made by a
// path query with no model opened on it.
void CChartDatum::ResetHeightReference(bool release) {
    if (release) ReleaseModels();
    InitHeightReference();
}

void CChartDatum::ReleaseGeoidModel(HeightReference& reference) {
    if (reference.geoidModel == nullptr) return;
    // The model is deleted before DropCopy removes the file, so it never outlives the copy it was
    // opened from.
    delete reference.geoidModel;
    reference.geoidModel = nullptr;
    // The temporary copies belong to this object's own reference. For any other reference only the
    // model is freed.
    if (&reference == &heightReference) DropCopy(true);
}

void CChartDatum::ReleaseLevelModel(HeightReference& reference) {
    if (reference.levelModel == nullptr) return;
    delete reference.levelModel;
    reference.levelModel = nullptr;
    if (&reference == &heightReference) DropCopy(false);
}

void CChartDatum::ReleaseModels() {
    // Replaces the whole status, so missing-model bits are cleared too.
    status = kChartNotSetUp;
    ReleaseGeoidModel(heightReference);
    ReleaseLevelModel(heightReference);
    // A copy whose model could not be made goes with the models as well.
    DropCopy(true);
    DropCopy(false);
    // Settings set by pointer are kept. Owned ones are deleted, and EnsureProjectSettings makes
    // new ones at the next file lookup.
    if (ownsProjectSettings == 1) ReleaseProjectSettings();
}

// Opens the geoid or the level model of the reference. Returns the id, also when it calls for no
// model or the model is already open, and kGeodesyFailure when opening fails.
int CChartDatum::CreateModel(bool geoid) {
    HeightReference& r = heightReference;
    // Taken by reference, as the failure branch below writes the id and the model pointer back
    // into heightReference.
    std::int32_t& id = geoid ? r.geoidId : r.levelId;
    CGeoidModel*& model = geoid ? r.geoidModel : r.levelModel;
    const std::uint32_t missing = geoid ? kChartGeoidMissing : kChartLevelMissing;
    // An id outside the range is skipped without an error. A geoid id of 0 or a level id of
    // kNoLevelModel simply means that there is no such model.
    const bool inRange = geoid ? id >= 1 && id <= 999 : id > kNoLevelModel;
    int result = id;
    if (model == nullptr && inRange) {
        // Only GEOID_LINES and LEVEL_LINES use the file name kept in the reference; for other ids
        // the name comes from the model list. The offset goes to the geoid model alone and the
        // level model gets 0.
        std::string path;
        // A file not found in the project and search folders is not opened
        // by the path a record gave.
        if (ModelPath(geoid, id != (geoid ? GEOID_LINES : LEVEL_LINES), path))
            model = new CGeoidModel(id, geoid ? 0 : 1, -1, path.c_str(), r.scale, geoid ? r.offset : 0.0, 1);
        // The model pointer is still null here when the file was not found, so that case and an
        // invalid model share the branch below.
        if (model != nullptr && model->IsValid()) {
            (geoid ? r.geoidProjected : r.levelProjected) = model->IsProjected();
        } else {
            delete model;
            model = nullptr;
            // The copy made for the model that could not be made goes now.
            DropCopy(geoid);
            // The reference must not go on naming a model that is not there. The changed id also
            // makes a later IfChanged call with the original id see a difference.
            id = geoid ? 0 : kNoLevelModel;
            status |= missing;
            result = kGeodesyFailure;
        }
    }
    // Catches an id that arrived as the failure value itself: it may be out of range, so no model
    // was tried and no bit was set above.
    if (id == kGeodesyFailure) {
        status |= missing;
        result = kGeodesyFailure;
    }
    return result;
}

void CChartDatum::DropCopy(bool geoid) {
    std::string& copy = geoid ? geoidCopy : levelCopy;
    // Bit 2 of cacheFlags stands for a geoid copy on disk, bit 4 for a level copy.
    // CopyModelToCache sets them with the same values.
    const std::uint32_t bit = geoid ? 2U : 4U;
    // Only a file marked as a copy made here is deleted; without the bit the path is merely
    // forgotten.
    if ((cacheFlags & bit) != 0) RemoveFile(copy);
    copy.clear();
    cacheFlags &= ~bit;
}

// Opens one model for the reference as it stands. Unlike CreateModels, this leaves kChartNotSetUp
// in status.
int CChartDatum::CreateGeoidModel() { return CreateModel(true); }
int CChartDatum::CreateLevelModel() { return CreateModel(false); }

int CChartDatum::CreateModels() {
    // Clears this one bit only. A missing-model bit set earlier survives and makes the call fail,
    // so the setters reset the reference first.
    status &= ~kChartNotSetUp;
    // Both models are tried even if the first fails, so that status can report both as missing.
    CreateModel(true);
    CreateModel(false);
    // The second test catches geoid ids that CreateModel passes over. An id of 1200 is outside 1
    // to 999, so no model is made and no bit is set, yet a geoid was asked for: the call fails.
    if (status != 0 || (heightReference.geoidId > 0 && heightReference.geoidModel == nullptr)) return kGeodesyFailure;
    return heightReference.combinedCode;
}

// Starts from the name in the reference, which ResolveModelFile replaces by the model list's when
// useList is set. A failed lookup is recorded in status as well as returned.
bool CChartDatum::ModelPath(bool geoid, bool useList, std::string& path) {
    const HeightReference& r = heightReference;
    path = Text(geoid ? r.geoidFile : r.levelFile);
    if (ResolveModelFile(path, geoid ? r.geoidId : r.levelId, useList)) return true;
    status |= geoid ? kChartGeoidMissing : kChartLevelMissing;
    return false;
}

// Drops the result of ModelPath, so a file that was not found shows as kChartGeoidMissing in
// status. The query can also create project settings and a temporary copy, in which case it
// returns the path of the copy.
std::string CChartDatum::GeoidModelPath(bool useList) {
    std::string path;
    ModelPath(true, useList, path);
    return path;
}

std::string CChartDatum::LevelModelPath(bool useList) {
    std::string path;
    ModelPath(false, useList, path);
    return path;
}

bool CChartDatum::ResolveModelFile(std::string& path, std::int32_t modelId, bool useList) {
    if (useList) path = GetModelFileName(modelId);
    // No file name is not a failure: the path stays empty and CreateModel passes it on with the
    // id.
    if (path.empty()) return true;
    EnsureProjectSettings();
    if (ResolveProjectModelFile(modelId, path, projectSettings, 0) != 0) return false;
    // Copying is optional and its result is ignored. The path changes only when the copy
    // succeeded; otherwise it still names the file that was found.
    if (projectSettings != nullptr) CopyModelToCache(path, modelId);
    return true;
}

// Works like ResolveModelFile but searches by name alone, and leaves the path empty when nothing
// is found. It sets no bit in status.
bool CChartDatum::ResolveModelFileInSearchPaths(std::string& path, std::int32_t modelId, bool useList) {
    if (useList) path = GetModelFileName(modelId);
    if (path.empty()) return true;
    EnsureProjectSettings();
    path = FindFileInProjectAndSearchPaths(path, projectSettings);
    if (!path.empty() && projectSettings != nullptr) CopyModelToCache(path, modelId);
    return !path.empty();
}

bool CChartDatum::CopyModelToCache(std::string& path, std::int32_t modelId) {
    // Only files with a project file extension are copied; others are opened where they are.
    if (!IsProjectFileExtension(path)) return false;
    const std::string name = GetFileNameFromPath(path, false);
    const std::string folder = GetTempFolder(projectSettings);
    if (name.empty() || folder.empty()) return false;
    // The thread, this object's own number and the name: two chart datums
    // of one thread never share (and delete) one copy.
    char prefix[32];
    // Thread 0x1A2C and object 7 give "00001A2C_00000007_". Two groups of eight digits, two
    // underscores and the terminator take 19 characters, so the buffer is large enough.
    std::snprintf(prefix, sizeof prefix, "%08X_%08X_", GetCurrentThreadIdValue(), objectNumber);
    const std::string copy = folder + "/" + prefix + name;
    namespace fs = std::filesystem;
    std::error_code ec;
    // An error here needs no test of its own: without the folder the copy below fails.
    fs::create_directories(folder, ec);
    // Overwriting lets the same object copy the same model again under the same name and pick up a
    // changed source file.
    if (!fs::copy_file(path, copy, fs::copy_options::overwrite_existing, ec) || ec) {
        // Removes what a copy broken off halfway may have left behind.
        RemoveFile(copy);
        return false;
    }
    // Geoid ids stay below 999: only the ids above "no level model" are level models.
    const bool level = modelId > kNoLevelModel;
    std::string& mine = level ? levelCopy : geoidCopy;
    // A copy of another file made before for the same model goes first.
    if (!mine.empty() && mine != copy) RemoveFile(mine);
    mine = copy;
    // Set only after the copy succeeded, as this bit is what allows DropCopy to delete the file.
    cacheFlags |= level ? 4U : 2U;
    // From here on the caller opens the copy instead of the project's file.
    path = copy;
    return true;
}

// ---------------------------------------------------------------- project settings

bool CChartDatum::EnsureProjectSettings() {
    // Settings already set, owned or not, are kept. New ones are made only at the first lookup
    // that needs them, and then belong to this object.
    if (projectSettings == nullptr) {
        projectSettings = new CProjectSettings(0, kSettingsMode);
        ownsProjectSettings = 1;
    }
    return projectSettings != nullptr;
}

// Returns whether settings are still set afterwards: true means they belong to someone else and
// were left in place, false that none remain.
bool CChartDatum::ReleaseProjectSettings() {
    if (ownsProjectSettings == 1) {
        delete projectSettings;
        projectSettings = nullptr;
        ownsProjectSettings = 0;
    }
    return projectSettings != nullptr;
}

// The object is only borrowed and must stay alive as long as it is set here. It must not be the
// settings this object owns, as those are deleted first. Null is accepted and returns false; the
// next lookup then makes settings of its own.
bool CChartDatum::SetProjectSettings(CProjectSettings* settings) {
    ReleaseProjectSettings();
    projectSettings = settings;
    ownsProjectSettings = 0;
    return settings != nullptr;
}

// Takes a copy, so the argument may go afterwards. It must not be the settings owned here, because
// they are deleted before the copy is made.
bool CChartDatum::SetProjectSettings(const CProjectSettings& project) {
    ReleaseProjectSettings();
    projectSettings = new CProjectSettings(project, 0, kSettingsMode);
    ownsProjectSettings = 1;
    return true;
}

// Without settings the folder is empty, which makes CopyModelToCache give up and leave the path as
// it was.
std::string CChartDatum::GetTempFolder(const CProjectSettings* settings) {
    return settings == nullptr ? std::string() : settings->GetFolder(kFolderTemp, false);
}

std::int32_t CChartDatum::GetModelFileDatum(std::int32_t modelId) { return CGeoidInfo(modelId).fileDatum; }

// The name is returned by value, since the CGeoidInfo it is read from ends with this statement.
std::string CChartDatum::GetModelFileName(std::int32_t modelId) { return CGeoidInfo(modelId).GeoidFile; }

// ---------------------------------------------------------------- model sides

bool CChartDatum::IsSideIndex(int n) const { return n == targetIndex || n == surveyIndex; }

const CEllipsoid* CChartDatum::EllipsoidOfSide(int n) const {
    // The survey side is tested first, so its ellipsoid is returned when both indexes are equal.
    // An index that is neither side gives null.
    return n == surveyIndex ? surveyEllipsoid : n == targetIndex ? targetEllipsoid : nullptr;
}

int CChartDatum::FindWgs84Side() const {
    const int sides = GetSideState();
    if (sides == 0) return kGeodesyFailure;
    // A grade of 2 on any side beats a grade of 1, and within a grade the highest side wins. With
    // grade 2 on side 0 and grade 1 on side 1 the first pass returns 0; with grade 2 on both it
    // returns 1.
    for (int grade : {2, 1})
        for (int n = sides - 1; n >= 0; --n) {
            const CEllipsoid* e = EllipsoidOfSide(n);
            if (IsSideIndex(n) && e != nullptr && e->IsWgs84() >= grade) return n;
        }
    return -1;
}

int CChartDatum::FindGrs80Side() const {
    const int sides = GetSideState();
    if (sides == 0) return kGeodesyFailure;
    // Unlike the WGS84 search this accepts only grade 2 and runs upwards, so the lowest matching
    // side wins.
    for (int n = 0; n < sides; ++n) {
        const CEllipsoid* e = EllipsoidOfSide(n);
        if (IsSideIndex(n) && e != nullptr && e->IsGrs80() >= 2) return n;
    }
    return kGeodesyFailure;
}

// Survey and WGS84 selectors pass through unchanged, while GRS80 is replaced by the side found. In
// that case inOut is overwritten even when the search fails; for any other selector it keeps its
// value.
bool CChartDatum::ResolveModelDatumSelector(std::int32_t selector, std::int32_t& inOut) const {
    if (selector == kDatumSurvey || selector == kDatumWgs84) {
        inOut = selector;
        return true;
    }
    if (selector == kDatumGrs80) {
        inOut = FindGrs80Side();
        return inOut >= 0;
    }
    return false;
}

// Survey and WGS84 stand for sides 0 and 1 whatever surveyIndex and targetIndex are; only GRS80 is
// searched for.
int CChartDatum::GetModelDatumSide(std::int32_t selector) const {
    if (selector == kDatumSurvey) return 0;
    if (selector == kDatumWgs84) return 1;
    if (selector == kDatumGrs80) return FindGrs80Side();
    return kGeodesyFailure;
}

int CChartDatum::GetGeoidModelSide() const {
    const CGeoidModel* model = heightReference.geoidModel;
    if (model == nullptr) return 0;
    // Asked before the wider test below, so that a GRS80 file is given the GRS80 side and not the
    // one found for WGS84.
    if (model->IsFileDatumGrs80()) return FindGrs80Side();
    if (model->IsFileDatumWgs84OrGrs80()) return FindWgs84Side();
    return 0;
}

// ---------------------------------------------------------------- the vertical reference record

void MakeVerticalReference(VerticalReference* record, std::int32_t selector, std::int32_t modelId, double offset,
                           double stdDev) {
    if (record == nullptr) return;
    // Empty names make the full form take them from the model list. It writes them back into these
    // locals, which are then dropped.
    std::string geoidFile, levelFile;
    const std::int32_t code = GetGeoidModelCode(modelId);
    MakeVerticalReference(record, selector, code, selector, geoidFile, code, selector, levelFile, offset, stdDev);
}

void MakeVerticalReference(VerticalReference* record, std::int32_t selector, std::int32_t geoidId,
                           std::int32_t levelId, double offset, double stdDev) {
    if (record == nullptr) return;
    std::string geoidFile, levelFile;
    MakeVerticalReference(record, selector, GetGeoidModelCode(geoidId), selector, geoidFile,
                          GetGeoidModelCode(levelId), selector, levelFile, offset, stdDev);
}

void MakeVerticalReference(VerticalReference* record, std::int32_t heightSelector, std::int32_t geoidId,
                           std::int32_t geoidSelector, std::string& geoidFile, std::int32_t levelId,
                           std::int32_t levelSelector, std::string& levelFile, double offset, double stdDev) {
    if (record == nullptr) return;
    // The first 8 bytes are left as they are, so the caller has to set them. Zeroing the rest
    // gives unused bytes a fixed value, which the byte comparison in EqualsVerticalReferenceParts
    // relies on.
    std::memset(reinterpret_cast<std::uint8_t*>(record) + 8, 0, sizeof *record - 8);
    // The record keeps the selectors as given. The sides resolved below stay in locals and are not
    // stored.
    record->heightDatum = heightSelector;
    record->geoidDatum = geoidSelector;
    record->levelDatum = levelSelector;
    // Copies, because ResolveVerticalReferenceCodes writes to its arguments. The offset is already
    // a copy of the caller's and becomes 0 when the geoid id is 0 or less.
    std::int32_t geoid = geoidId, level = levelId, geoidSide = geoidSelector, levelSide = levelSelector;
    ResolveVerticalReferenceCodes(geoid, geoidSide, level, levelSide, offset, heightSelector);
    record->geoidModelCode = geoid;
    record->levelModelCode = level;
    record->verticalOffset = offset;
    // A deviation of 0.02 is stored as it is; 0 or a negative one is replaced by the value for the
    // two models.
    record->standardDeviation = stdDev > 0.0 ? stdDev : GetHeightModelsStdDev(geoid, level);
    // The names are passed by reference, so a caller with an empty one gets the model list's name
    // back. The lookup uses the resolved codes, unlike the fills of CChartDatum.
    if (geoidFile.empty()) geoidFile = CChartDatum::GetModelFileName(geoid);
    if (levelFile.empty()) levelFile = CChartDatum::GetModelFileName(level);
    SetModelFileNameText(record->geoidFileName, geoidFile);
    SetModelFileNameText(record->levelFileName, levelFile);
}

void MakeVerticalReference(VerticalReference* record, std::int32_t selector, std::int32_t geoidId,
                           std::string& geoidFile, std::int32_t levelId, std::string& levelFile, double offset,
                           double stdDev) {
    MakeVerticalReference(record, selector, geoidId, selector, geoidFile, levelId, selector, levelFile, offset,
                          stdDev);
}

int NormalizeModelCodes(std::int32_t& geoidId, std::int32_t& levelId, double& offset) {
    // A level model and an offset count only on top of a geoid. Geoid 0 with an offset of 0.15
    // comes back with kNoLevelModel and offset 0; with a geoid, only level ids below kNoLevelModel
    // are raised to it.
    if (geoidId > 0) {
        if (levelId <= kNoLevelModel) levelId = kNoLevelModel;
    } else {
        levelId = kNoLevelModel;
        offset = 0.0;
    }
    return CombineModelCodes(geoidId, levelId);
}

// Writes selectors, not final sides, into geoidSide and levelSide; ResolveReference passes them
// through ResolveDatum afterwards. The geoid id itself is not changed.
int ResolveVerticalReferenceCodes(std::int32_t& geoidId, std::int32_t& geoidSide, std::int32_t& levelId,
                                  std::int32_t& levelSide, double& offset, std::int32_t heightSelector) {
    // Geoid 1 is not asked for a file datum: it follows the height selector, and so does the level
    // side unless there is a level model.
    if (geoidId == 1) {
        geoidSide = heightSelector;
        levelSide = levelId > kNoLevelModel ? CChartDatum::GetModelFileDatum(levelId) : heightSelector;
        return CombineModelCodes(geoidId, levelId);
    }
    if (geoidId >= 2) {
        geoidSide = CChartDatum::GetModelFileDatum(geoidId);
        levelSide = CChartDatum::GetModelFileDatum(levelId);
        return CombineModelCodes(geoidId, levelId);
    }
    // Codes and selectors from a record may be anything: the sum is taken
    // wide and its size held to what a side selector can carry.
    const std::int64_t side = std::llabs(static_cast<std::int64_t>(geoidId) + heightSelector);
    // Geoid 0 with selector 1 gives side 1. Two arguments of -2147483648 add up to -4294967296,
    // whose size is cut to 2147483647; in 32 bits the sum would overflow.
    geoidSide = levelSide = static_cast<std::int32_t>(std::min<std::int64_t>(side, std::numeric_limits<std::int32_t>::max()));
    levelId = kNoLevelModel;
    offset = 0.0;
    // Without a geoid model the id itself is the code, not a combination with the level id.
    return geoidId;
}

bool CopyVerticalReferenceParts(const VerticalReference* from, VerticalReference* to, bool geoid, bool level,
                                bool offset) {
    if (from == nullptr || to == nullptr) return false;
    // All three flags together copy the whole record, including the height datum, the standard
    // deviation and the first 8 bytes. The single parts below leave those fields of the target
    // alone.
    if (geoid && level && offset) {
        std::memcpy(to, from, sizeof *to);
        return true;
    }
    if (geoid) {
        to->geoidDatum = from->geoidDatum;
        to->geoidModelCode = from->geoidModelCode;
        std::memcpy(to->geoidFileName, from->geoidFileName, sizeof to->geoidFileName);
    }
    if (level) {
        to->levelDatum = from->levelDatum;
        to->levelModelCode = from->levelModelCode;
        std::memcpy(to->levelFileName, from->levelFileName, sizeof to->levelFileName);
    }
    if (offset) to->verticalOffset = from->verticalOffset;
    return true;
}

bool EqualsVerticalReferenceParts(const VerticalReference* a, const VerticalReference* b, bool geoid, bool level,
                                  bool offset) {
    if (a == nullptr || b == nullptr) return false;
    // Compares every byte, so the standard deviation, the first 8 bytes and anything behind the
    // end of a name count too. Two records that differ only in their deviation are unequal here
    // but equal when just geoid and level are asked for.
    if (geoid && level && offset) return std::memcmp(a, b, sizeof *a) == 0;
    if (geoid && (a->geoidDatum != b->geoidDatum || a->geoidModelCode != b->geoidModelCode ||
                  !SameText(a->geoidFileName, b->geoidFileName)))
        return false;
    if (level && (a->levelDatum != b->levelDatum || a->levelModelCode != b->levelModelCode ||
                  !SameText(a->levelFileName, b->levelFileName)))
        return false;
    return !offset || a->verticalOffset == b->verticalOffset;
}

void CopyHeightReference(const HeightReference& from, HeightReference& to, bool keepModels) {
    // Overwrites the target's model pointers without freeing them, so its models must be released
    // before. With keepModels both references point to the same models, and only one of them may
    // delete them.
    to = from;
    if (!keepModels) to.geoidModel = to.levelModel = nullptr;
}

// Leaves out the model pointers but includes the projected flags, which CreateModel reads from an
// opened model. A reference that was only filled can therefore differ from one whose models are
// open.
bool EqualsHeightReference(const HeightReference* a, const HeightReference* b) {
    if (a == nullptr || b == nullptr) return false;
    return a->heightSide == b->heightSide && a->combinedCode == b->combinedCode && a->geoidSide == b->geoidSide &&
           a->geoidId == b->geoidId && SameText(a->geoidFile, b->geoidFile) &&
           a->geoidProjected == b->geoidProjected && a->geoidReserved == b->geoidReserved &&
           a->levelSide == b->levelSide && a->levelId == b->levelId && SameText(a->levelFile, b->levelFile) &&
           a->levelProjected == b->levelProjected && a->levelReserved == b->levelReserved &&
           a->offset == b->offset && a->scale == b->scale;
}

bool EqualsHeightReferenceAndModels(const HeightReference* a, const HeightReference* b) {
    // Compares the pointers, so two models opened separately from the same file are different. The
    // first test also rejects null before a and b are used.
    return EqualsHeightReference(a, b) && a->geoidModel == b->geoidModel && a->levelModel == b->levelModel;
}

bool CheckModelFile(std::int32_t modelId, std::string& path, const CProjectSettings* settings, int report) {
    return CheckModel(modelId, path, settings, report) == 0;
}

bool ResolveModelFilePath(std::int32_t modelId, std::string& path, const CProjectSettings* settings, int report) {
    return ResolveProjectModelFile(modelId, path, settings, report) == 0;
}
