/*
 * Forwards a run to the stored function; a null function does nothing.
 */
#include "commonobject/FunctionDynaSeq.h"

void FunctionDynaSeq::Execute(Page* page, DynaCloneHandler*, SeqKind kind)
{
    if (m_function)
        m_function(page, kind, m_user);
}
