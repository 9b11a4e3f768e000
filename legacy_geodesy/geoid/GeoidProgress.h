#pragma once
// The progress a model loader or writer reports while it runs: a range, a
// position on it, and a chance for the caller's pending work (a window's
// messages) between steps. The driver passes none; a dialog may pass one.

class IGeoidProgress {
public:
    virtual ~IGeoidProgress() = default;
    virtual void SetRange(int lower, int upper) = 0;
    virtual void SetPosition(int position) = 0;
    // Runs what is pending on the caller's thread.
    virtual void PumpPending() = 0;
};

// Progress that goes nowhere.
class CNoGeoidProgress final : public IGeoidProgress {
public:
    void SetRange(int, int) override {}
    void SetPosition(int) override {}
    void PumpPending() override {}
};
