// For as long as it lives, the process sees no CD drive (VIVLET_CDROM=none), whatever drive the
// machine has; the variable's old value comes back afterwards.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

class NoCdDrive {
public:
    NoCdDrive()
    {
        if (const char* old = std::getenv("VIVLET_CDROM"))
            m_old = old;
        setenv("VIVLET_CDROM", "none", 1);
    }
    ~NoCdDrive()
    {
        if (m_old)
            setenv("VIVLET_CDROM", m_old->c_str(), 1);
        else
            unsetenv("VIVLET_CDROM");
    }
    NoCdDrive(const NoCdDrive&) = delete;
    NoCdDrive& operator=(const NoCdDrive&) = delete;

private:
    std::optional<std::string> m_old;
};
