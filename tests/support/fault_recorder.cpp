/*
 * Turns each file fault into one line of a list shared by the whole process, since the handler is
 * a plain function. Two recorders alive together would share that list, and the first to end would
 * remove the handler for both.
 */
#include "support/fault_recorder.h"

#include "script/scripthelper.h"

namespace faults {

namespace {

std::vector<std::string>& Lines()
{
    static std::vector<std::string> said;
    return said;
}

void Record(const std::string& file, const std::string& fault, const std::string& instead)
{
    Lines().push_back(file + " " + fault + "; " + instead);
}

}  // namespace

FaultRecorder::FaultRecorder() { Clear(); }

FaultRecorder::~FaultRecorder() { script::SetFileFaultHandler(nullptr); }

const std::vector<std::string>& FaultRecorder::Said() const { return Lines(); }

void FaultRecorder::Clear()
{
    Lines().clear();
    // Installing the handler again forgets the files it was handed.
    script::SetFileFaultHandler(&Record);
}

}  // namespace faults
