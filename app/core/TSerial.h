// Serial port over termios, opened and configured once at construction.
// Every failure is one line beginning "SERIAL: " on the error stream; a port
// whose set-up failed is closed again (descriptor -1).
#ifndef CV2APP_CORE_TSERIAL_H
#define CV2APP_CORE_TSERIAL_H

#include <termios.h>

#include "core/ISerial.h"
#include "core/TSerialSettings.h"

class TSerial : public ISerial {
public:
    static constexpr int DefaultReadTimeout = 3000;

    explicit TSerial(const TSerialSettings &settings);
    ~TSerial() override;
    TSerial(const TSerial &) = delete;
    TSerial &operator=(const TSerial &) = delete;

    bool Read(std::string &text, int count) override;
    bool Write(const std::string &text) override;
    bool Flush() override;
    int GetDescriptor() override;

    int GetReadTimeout() const;
    // Tests shorten the wait; the application keeps the default.
    void SetReadTimeout(int ms);
    // The termios code of a rate, false for a rate outside the table.
    static bool SpeedCode(int baudRate, speed_t *code);

private:
    void Open();
    bool Configure();
    void Close();
    bool ReadSome(std::string &text);
    bool ReadExact(std::string &text, int count);
    int TimedRead(char *buffer, int size);

    TSerialSettings Settings;
    int Descriptor = -1;
    struct termios SavedSettings;
    struct termios AppliedSettings;
    int ReadTimeout = DefaultReadTimeout;
};

#endif
