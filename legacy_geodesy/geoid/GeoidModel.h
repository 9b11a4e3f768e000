#pragma once
// CGeoidModel: one geoid model (kind 0) or level model (kind 1). It binds the
// model's description from the model list, the path of its data and at most
// one data object per calculation function, loads models from source data,
// writes and opens the model files of its own formats, and answers height
// queries: the model height at a point, or -999.
//
// Failures are results (0, or -999 for heights); with the report flag set
// they are also logged as errors. A model is used by one thread at a time.

#include "legacy_geodesy/geoid/GeoidData.h"
#include "legacy_geodesy/geoid/GeoidInfo.h"
#include "legacy_geodesy/geoid/GeoidProgress.h"

#include <cstdint>
#include <memory>
#include <string>

class CGeoidGrid;
class CGeoidLine;
class CGeoidTIN;

class CGeoidModel {
public:
    static constexpr int kDefaultLineBufferLength = 1024;
    static constexpr int kDefaultLinkOption = 1;
    static constexpr int kDefaultLinkAngle = 160;
    static constexpr int kDefaultLinkDistance = 1010;
    static constexpr int kDefaultLeftWidth = 10;
    static constexpr int kDefaultRightWidth = 1;

    CGeoidModel();
    // id: a model id, or a combined code split by kind (0 geoid, 1 level);
    // 999, no model's id, makes no model.
    // A calc of -1 takes the list's; a zero scale takes the list's Factor and
    // Offset. loadNow opens the list's model file.
    CGeoidModel(int id, int kind, int calc, const char* path, double scale, double offset, int loadNow);
    CGeoidModel(const CGeoidModel&) = delete;
    CGeoidModel& operator=(const CGeoidModel&) = delete;
    virtual ~CGeoidModel();

    // ReleaseData, Reset, then the constructor's steps; returns IsValid.
    int Init(int id, int kind, int calc, const char* path, double scale, double offset, int loadNow);
    void Reset();
    void ReleaseData();
    void Clear();
    void SetDefaults();
    // selector 0 keeps the list's path (but for project and TIN models), 2
    // falls back to the GeoidData path, others to GeoidFile.
    int SetModelPath(int selector, const char* path);

    // The report flag: off by default.
    void SetReport(bool report) { report_ = report; }
    bool Report() const { return report_; }

    // ---- height queries: x, y the first and second coordinate, z the reference ----
    virtual double GetHeight(double x, double y, double z);
    // GetHeight of p[0..2]; a value at a position not below n reads as 0.
    double GetHeightOfPoint(const double* p, int n);
    double GetManualHeight(double x, double y, double z) const;
    double GetCoefficientHeight(double x, double y, double z) const;
    double GetTinHeight(double x, double y, double z);

    // ---- loading, writing, opening ----
    virtual int LoadModelData(int id, int calc, const char* path, double scale, double offset,
                              IGeoidProgress* progress);
    // box: six values in the format's order (grid models), or null.
    virtual int SaveModelFile(const char* path, const double* box, int formatCode, IGeoidProgress* progress);
    virtual int ExportText(IGeoidProgress* progress);
    // formatCode -1: the list's FileOption.
    virtual int OpenModelFile(int id, int calc, const char* path, double scale, double offset, int formatCode);
    virtual void CloseModel(int reset);

    virtual int LoadDllSource(IGeoidProgress* progress);
    virtual int LoadGridFile(IGeoidProgress* progress);
    virtual int LoadCoefficientSource(IGeoidProgress* progress);
    virtual int LoadSurveyLines(IGeoidProgress* progress);
    virtual int LoadTinSource(IGeoidProgress* progress);
    virtual int WriteText(IGeoidProgress* progress);
    virtual int SaveDllGrid(int ignored, int formatCode, IGeoidProgress* progress);
    virtual int WriteGridValues(const char* path, const float* values);
    virtual int SaveGridFile(const double* box, int formatCode, IGeoidProgress* progress);
    virtual int SaveCoefficientFile(int, int, IGeoidProgress* progress);
    virtual int SaveLineFile(int, int, IGeoidProgress* progress);
    virtual int SaveTinFile(int, int, IGeoidProgress* progress);
    virtual int OpenDllModel(int formatCode);
    virtual int LoadBinaryGrid(int formatCode);
    virtual int OpenCoefficientModel(int formatCode);
    virtual int OpenLineModel(int formatCode);
    virtual int OpenTinModel(int formatCode);
    virtual void CloseDll();
    virtual void CloseGrid();
    virtual void CloseCoefficients();
    virtual void CloseLines();
    virtual void CloseTin();

    // ---- state ----
    int IsValid() const;
    int IsOpen() const;
    int IsProjected() const;
    int IsFileDatumWgs84OrGrs80() const;
    int IsFileDatumGrs80() const;
    std::string GetFileName() const;
    // For messages: the folders between the first and the last separator
    // become "..."; with one separator only the name remains. '/' counts as '\'.
    static std::string ShortenPath(const std::string& path);
    int SetGridValues(const double* box, const float* values, int n1, int n2, int formatCode);
    void SetLineParameters(int linkOption, int linkAngle, int linkDistance, int leftWidth, int rightWidth);
    void GetLineParameters(int* linkOption, int* linkAngle, int* linkDistance, int* leftWidth,
                           int* rightWidth) const;
    // Range (when upper >= 0) and position (when >= 0, then pending work
    // pumped). 0, or the negative position.
    static int ReportProgress(IGeoidProgress* progress, int position, int upper, int lower);

    int Kind() const { return kind_; }
    int Id() const { return id_; }
    int CalcFunction() const { return calc_; }
    const std::string& Path() const { return path_; }
    double Scale() const { return scale_; }
    double Offset() const { return offset_; }
    double LastHeight() const { return lastHeight_; }
    const CGeoidInfo& Info() const { return info_; }
    int LineBufferLength() const { return lineBufferLength_; }
    CGeoidDLL* DllData() const { return dll_.get(); }
    CGeoidGrid* GridData() const { return grid_.get(); }
    CGeoidCoef* CoefficientData() const { return coef_.get(); }
    CGeoidLine* LineData() const { return line_.get(); }
    CGeoidTIN* TinData() const { return tin_.get(); }

protected:
    double GetDllHeight(double x, double y, double z);
    double GetGridHeight(double x, double y, double z);
    double GetLineHeight(double x, double y, double z);

private:
    // Logs format with the shortened model path when reporting.
    void Fail(const char* format) const;
    // Logs format with the shortened model path whatever the report flag.
    void FailAlways(const char* format) const;
    bool CheckLimit(double& coordinate, double minimum, double maximum, double spacing) const;
    // Steps 1 to 6 of LoadModelData and OpenModelFile; false on an empty path.
    bool PrepareLoad(int& id, int& calc, const char* path, double scale, double offset, bool source);
    // The data object steps: the object on the model path, opened; null
    // (logged) when the path is empty or the open fails.
    template <class Data, class Make, class Open>
    Data* PrepareData(std::unique_ptr<Data>& slot, Make make, Open open, int formatCode);
    // Creates `output` with `flags`, runs `write` on its file and closes it:
    // what `write` returns, or 0 (logged) when the open or a write fails, the
    // half-written file then aborted.
    template <class Write>
    int WriteNewGrid(CGeoidGrid& output, unsigned flags, Write write);
    // The values of the model grid in origin-corner-0 order.
    std::unique_ptr<float[]> GridValuesForFile() const;

    int report_ = 0;
    int kind_ = -1;
    int id_ = -1;
    int calc_ = -1;
    std::string path_;
    std::unique_ptr<CGeoidDLL> dll_;
    std::unique_ptr<CGeoidGrid> grid_;
    std::unique_ptr<CGeoidCoef> coef_;
    std::unique_ptr<CGeoidLine> line_;
    std::unique_ptr<CGeoidTIN> tin_;
    double scale_ = 1.0;
    double offset_ = 0.0;
    double lastHeight_ = 0.0;
    CGeoidInfo info_;
    int lineBufferLength_ = kDefaultLineBufferLength;
    int linkOption_ = kDefaultLinkOption;
    int linkAngle_ = kDefaultLinkAngle;
    int linkDistance_ = kDefaultLinkDistance;
    int leftWidth_ = kDefaultLeftWidth;
    int rightWidth_ = kDefaultRightWidth;
};
