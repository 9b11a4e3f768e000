#pragma once
// A fixture over the engine: a fresh engine and a folder of the test's own,
// and short forms of the calls that the tests make over and over.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/cad_engine/CadEngine.h"
#include "platform/cad_engine/CadEngineTesting.h"
#include "tests/support/TestFolder.h"

namespace OrvTest {

namespace Engine = Orv::Platform::CadEngine::Testing;

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Reset(); }
    void TearDown() override { Engine::Reset(); }

    std::string ProjectPath(const std::string& name = "survey.pro") const { return folder_.File(name); }

    void NewProject(const std::string& name = "survey.pro") {
        int lock = 0;
        ASSERT_EQ(TM_NewProject(ProjectPath(name).c_str(), &lock), TM_OK);
        ASSERT_EQ(lock, 1);
    }

    static int NewLayer(const char* name) {
        int index = -1;
        EXPECT_EQ(TM_NewLayer(14, 14, 0, 1, 0, 1, 0, name, &index), TM_OK) << name;
        return index;
    }

    // A POINT record; its point number in *number when asked.
    static int NewPoint(double x, double y, double z = 0, int layer = 0, int view = 0, int* number = nullptr) {
        int n = 0, record = 0;
        EXPECT_EQ(TM_NewPtRec(x, y, z, layer, view, 0, &n, &record), TM_OK);
        if (number) *number = n;
        return record;
    }

    static int PointNumber(int record) {
        int n = 0;
        EXPECT_EQ(TM_PtRec2PtNum(record, &n), TM_OK);
        return n;
    }

    static int NewSet(const std::vector<int>& numbers, int layer = 0, int view = 0) {
        int record = 0;
        EXPECT_EQ(TM_NewSetRec(layer, view, static_cast<int>(numbers.size()), numbers.data(), &record), TM_OK);
        return record;
    }

    static std::vector<int> Vertices(int set) {
        int type = 0, count = 0;
        EXPECT_EQ(TM_GetRecInfo(set, &type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count),
                  TM_OK);
        std::vector<int> numbers;
        for (int i = 1; i <= count; ++i) {
            int n = 0;
            EXPECT_EQ(TM_GetSetPoint(set, i, &n), TM_OK);
            numbers.push_back(n);
        }
        return numbers;
    }

    // The selection as the callers walk it: from 1, on from the last + 1,
    // until a nonzero status.
    static std::vector<int> Walk() {
        std::vector<int> records;
        int start = 1, record = 0;
        while (TM_Search4SelectRec(0, 0, start, 1, &record) == TM_OK) {
            records.push_back(record);
            start = record + 1;
            if (records.size() > 100000) break;
        }
        return records;
    }

    static int Count() {
        int count = -1;
        EXPECT_EQ(TM_SelectFlagCount(0, 0, &count), TM_OK);
        return count;
    }

    TestFolder folder_{"cad_engine"};
};

}  // namespace OrvTest
