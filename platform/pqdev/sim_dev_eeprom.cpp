/* "/dev/pq_eeprom": each descriptor selects one area (module x 65536 +
 * channel); module 0 has one area per input, the scenario may name more.
 * Areas live in "eeprom.M.C" files of the simulator's directory, created
 * from the scenario's text (or blank, 0xFF) on first use. */
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "pq_eeprom.h"
#include "sim_devices.h"
#include "sim_state.h"

namespace pqsim {

namespace {

bool eeprom_area(const scenario_t &sc, int32_t sel, int &size)
{
    auto it = sc.eeprom_sizes.find(sel);
    bool named = it != sc.eeprom_sizes.end() || sc.eeprom_text.count(sel) != 0;
    bool builtin = sel >= 0 && sel < sc.inputs; /* module 0, one per input */
    if (!named && !builtin)
        return false;
    size = it == sc.eeprom_sizes.end() ? sc.eeprom_size : it->second;
    return true;
}

std::string eeprom_path(int32_t sel)
{
    return sim_dir() + "/eeprom." + std::to_string(sel / 65536) + "." + std::to_string(sel % 65536);
}

/* The area's bytes, exactly size long; created from the scenario. Called
 * with the directory lock held. */
std::string eeprom_load(const scenario_t &sc, int32_t sel, int size)
{
    std::ifstream in(eeprom_path(sel), std::ios::binary);
    std::string data;
    if (in) {
        std::stringstream s;
        s << in.rdbuf();
        data = s.str();
    } else {
        auto it = sc.eeprom_text.find(sel);
        if (it != sc.eeprom_text.end())
            data = it->second + std::string((size_t)size - it->second.size(), '\0');
        write_file_atomic(eeprom_path(sel), data.size() == (size_t)size ? data : std::string((size_t)size, '\xFF'));
    }
    data.resize((size_t)size, '\xFF');
    return data;
}

} // namespace

int eeprom_ioctl(const scenario_t &sc, sim_fd_t &f, unsigned long req, void *arg)
{
    int size = 0;
    if (req == PQ_EEPROM_IOC_SELECT) {
        int32_t sel;
        if (arg == nullptr)
            return fail(EFAULT);
        memcpy(&sel, arg, sizeof sel);
        if (!eeprom_area(sc, sel, size))
            return fail(ENXIO);
        f.selector = sel;
        f.selected = true;
        return 0;
    }
    if (req != PQ_EEPROM_IOC_GET_SIZE && req != PQ_EEPROM_IOC_READ && req != PQ_EEPROM_IOC_WRITE)
        return fail(ENOTTY);
    if (!f.selected || !eeprom_area(sc, f.selector, size))
        return fail(EINVAL);
    if (arg == nullptr)
        return fail(EFAULT);
    if (req == PQ_EEPROM_IOC_GET_SIZE)
        return out_int(arg, size);
    if (sim_dir().empty())
        return fail(EIO);
    dir_lock_t lock;
    if (req == PQ_EEPROM_IOC_READ) {
        std::string data = eeprom_load(sc, f.selector, size);
        memcpy(arg, data.data(), (size_t)size);
        return 0;
    }
    return write_file_atomic(eeprom_path(f.selector),
                             std::string(static_cast<const char *>(arg), (size_t)size));
}

} // namespace pqsim
