// An analysis of the disk optimisation in small: started as root over a machine of another user, it
// analyses the volume of the drive letter it is given through the plug-in's analysis controller,
// as the elevated suite does, and prints "analysed <percentage>" or "failed <state> <value>".
#include "jex_main/Scatterscope/IDefragController.h"

#include "platform/Windows.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

extern "C" IDefragController* AnalysisControllerImp();

namespace {

std::mutex g_mutex;
std::condition_variable g_ended;
int32_t g_state = 0;
INT_PTR g_value = 0;

OpResult Report(void*, const _Defrag_Status_Info_* status)
{
    if (status->state != DEFRAG_STATE_ANALYSED && status->state != DEFRAG_STATE_ANALYSIS_FAILED &&
        status->state != DEFRAG_STATE_ANALYSIS_CANCELLED)
        return 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_state = status->state;
    g_value = status->value;
    g_ended.notify_all();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const wchar_t root[] = {static_cast<wchar_t>(argv[1][0]), L':', L'\\', L'\0'};
    wchar_t volume[MAX_PATH] = {};
    if (!GetVolumeNameForVolumeMountPointW(root, volume, MAX_PATH))
        return 2;
    IDefragController* analysis = AnalysisControllerImp();
    if (analysis->Init() != 0 || analysis->SetCallback(&Report, nullptr) != 0 || analysis->Start(volume) != 0)
        return 3;
    {
        std::unique_lock<std::mutex> lock(g_mutex);
        g_ended.wait_for(lock, std::chrono::minutes(1), [] { return g_state != 0; });
        if (g_state == DEFRAG_STATE_ANALYSED)
            std::printf("analysed %ld\n", static_cast<long>(g_value));
        else
            std::printf("failed %d %lx\n", g_state, static_cast<long>(g_value));
    }
    analysis->Uninit();
    analysis->Release();
    return 0;
}
