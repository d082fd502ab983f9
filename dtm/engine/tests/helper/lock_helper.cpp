// The second process of the lock-protocol tests. It holds its lock until a
// line arrives on standard input, so the tests assume no timing.
//   lock_helper read <project>          read, pausing while the read lock is held
//   lock_helper write <project> <n>     write n points, pausing while the write lock is held
//   lock_helper leave <project> <n>     as write, but end the process while the lock is held
//   lock_helper append <project> <n> <tag>
//                                       prints "ready", waits for a line, then for each of n
//                                       rounds reads the project, adds the point (tag, round, 0)
//                                       and writes it, again until the write lands, printing
//                                       "w <round> <status>" for each write
// Each prints "held" when its lock is held and "done <status> <lock> <records>" at the end.
#include "dtm/engine/dtm_engine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

bool leave_in_pause = false;

void pause_here(int)
{
    std::printf("held\n");
    std::fflush(stdout);
    if (leave_in_pause) _exit(0);
    char line[64];
    if (!std::fgets(line, sizeof line, stdin)) _exit(3);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    std::string mode = argv[1];
    const char* path = argv[2];
    int ctx = 0, lock = 0;
    TM_ContextCreate(&ctx);
    if (mode != "append") TM_TestSetPauseHook(pause_here);
    int status;
    if (mode == "append") {
        int n = argc > 3 ? std::atoi(argv[3]) : 1;
        double tag = argc > 4 ? std::atof(argv[4]) : 0.0;
        std::printf("ready\n");
        std::fflush(stdout);
        char line[64];
        if (!std::fgets(line, sizeof line, stdin)) return 3;
        status = 0;
        for (int round = 0; round < n; ++round) {
            int written = -1;
            // Bounded by the other writer's end, after which every write lands.
            for (int attempt = 0; attempt < 100000 && written != 0; ++attempt) {
                if (attempt > 0) usleep(200);
                int read = TM_ReadProject(path, &lock);
                int added = read == 0 ? TM_NewPtRec(tag, round, 0, 0, 0, 0, nullptr, nullptr) : read;
                written = added == 0 ? TM_WriteProject(0, path, &lock) : added;
                std::printf("w %d %d\n", round, written);
            }
        }
    } else if (mode == "read") {
        status = TM_ReadProject(path, &lock);
    } else if (mode == "write" || mode == "leave") {
        leave_in_pause = mode == "leave";
        TM_NewProject(path, &lock);
        int n = argc > 3 ? std::atoi(argv[3]) : 1;
        for (int k = 0; k < n; ++k) TM_NewPtRec(k, k, k, 0, 0, 0, nullptr, nullptr);
        status = TM_WriteProject(0, path, &lock);
    } else {
        return 2;
    }
    int records = -1;
    TM_GetObjectCount(&records);
    std::printf("done %d %d %d\n", status, lock, records);
    std::fflush(stdout);
    TM_ContextDestroy(ctx);
    return 0;
}
