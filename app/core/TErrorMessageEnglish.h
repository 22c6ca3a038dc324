// The English names of the failure codes; constant, usable from any thread.
#ifndef CV2APP_CORE_TERRORMESSAGEENGLISH_H
#define CV2APP_CORE_TERRORMESSAGEENGLISH_H

#include "core/IErrorMessage.h"

class TErrorMessageEnglish : public IErrorMessage {
public:
    struct Row {
        unsigned Code;
        const char *Text;
    };
    // The code of every failure of the measurement daemon.
    static const int GenericIecDaemonError = 14;

    static const Row Table[];
    static const int TableSize;

    bool GetText(unsigned code, std::string &text) override;
};

#endif
