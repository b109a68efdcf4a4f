// A compiled script command. Commands run in order inside a sequence (DynaSeq); the
// interpreter asks each for its type to know which of them wait.
#pragma once

#include "core/ArchivedClass.h"
#include "core/DObject.h"

#include "mfc/CArchive.h"

class DynaCloneHandler;
class Page;

class DynaCom : public CObject, public DObject {
    DECLARE_ARCHIVED(DynaCom)
public:
    enum ComType {
        ButtonCom = 0,
        Call = 1,
        Gosub = 2,
        Goto = 3,
        KillButtonCom = 4,
        KillObjectCom = 5,
        ObjectCom = 7,
        Return = 8,
        StopSound = 10,
        StartSound = 11,
        TextCom = 12,
        Wait = 13,
        DisableButtons = 14,
        EnableButtons = 15,
        DialogCom = 16,
        KillDialogCom = 17,
        RadioCom = 18,
        KillRadioCom = 19,
        WaitSound = 20,
        EditCom = 21,
        KillEditCom = 22,
        Blit = 23,
        Cont = 24,
        StartSingleStep = 25,
        StopSingleStep = 26,
        SingleStep = 27,
        WaitCall = 28,
        Cancel = 29,
        KillCancel = 30,
        BubbleCom = 31,
        KillBubbleCom = 32,
        DisableButton = 33,
        EnableButton = 34,
        CursorCom = 35,
        MenuCom = 36,
        KillMenuCom = 37,
        HelpCom = 38,
    };

    virtual void Execute(Page* page, DynaCloneHandler* clone) = 0;
    // A delay for the waiting commands; -1 for all others.
    virtual long ExecuteValue(Page* page, DynaCloneHandler* clone);
    virtual ComType GetComType() = 0;

    void Serialize(CArchive& ar) override;

    static short s_schema;

protected:
    DynaCom() = default;
};
