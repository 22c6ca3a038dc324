// "pqsim_scenario start" starts the simulated recorder's scenario at the
// recorder's time now, "pqsim_scenario hold" holds its timed items back
// until then (pqdev_sim_start_scenario): a script that starts the recorder
// places the scenario's events after its own start-up, whatever that took.
// Runs as one more process of the recorder: PQ_ROOT, PQ_SIM and
// PQ_SIM_SPEED as the recorder's.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pqdev.h"

int main(int argc, char **argv)
{
    const bool hold = argc == 2 && strcmp(argv[1], "hold") == 0;
    if (argc != 2 || (!hold && strcmp(argv[1], "start") != 0)) {
        fprintf(stderr, "usage: pqsim_scenario start|hold\n");
        return 2;
    }
    char err[512] = "";
    if (pqdev_sim_init(err, sizeof err) != 0) {
        fprintf(stderr, "pqsim_scenario: %s\n", err);
        return 1;
    }
    if (pqdev_sim_start_scenario(hold ? 1 : 0) != 0) {
        fprintf(stderr, "pqsim_scenario: %s\n",
                errno == ENODEV ? "no simulated recorder here" : strerror(errno));
        return 1;
    }
    return 0;
}
