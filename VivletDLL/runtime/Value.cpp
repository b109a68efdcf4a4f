/*
 * Computes the number behind each kind of value and loads the values from archives. A derived
 * Serialize first lets Value::Serialize read the base part, then reads its own schema and fields,
 * so the order of the reads is the record layout. Storing writes nothing. Asking an ArrayValue
 * moves its position on, and asking a VarValue goes back through the page, which may lead to
 * further variables.
 */
#include "runtime/Value.h"

#include "core/CObString.h"
#include "core/SchemaVersionRegistry.h"
#include "pages/Page.h"
#include "runtime/EngineRandom.h"
#include "core/ArchiveOwnership.h"
#include "runtime/Project.h"

#include "TraceLogStd.h"

#include "mfc/CException.h"

IMPLEMENT_ARCHIVED(Value, CObject, 1)
IMPLEMENT_ARCHIVED(RndValue, Value, 1)
IMPLEMENT_ARCHIVED(VarValue, Value, 1)
IMPLEMENT_ARCHIVED(ArrayValue, Value, 1)

short Value::s_schema = -1;
short RndValue::s_schema = -1;
short VarValue::s_schema = -1;
short ArrayValue::s_schema = -1;

namespace {
const SchemaVersionRegistry g_valueSchema(&Value::s_schema);
const SchemaVersionRegistry g_rndSchema(&RndValue::s_schema);
const SchemaVersionRegistry g_varSchema(&VarValue::s_schema);
const SchemaVersionRegistry g_arraySchema(&ArrayValue::s_schema);

// Variables naming variables deeper than this are a cycle (a variable naming itself, a -> b -> a).
constexpr int kMaxVariableDepth = 64;
thread_local int g_variableDepth = 0;
} // namespace

Value::Value(long constant) : m_constant(static_cast<int32_t>(constant))
{
}

int Value::GetValue(Page*)
{
    return m_constant;
}

void Value::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
    ar >> m_constant;
}

RndValue::RndValue(long low, long high) : Value(low), m_high(static_cast<int32_t>(high))
{
}

int RndValue::GetValue(Page*)
{
    // A high bound below the low one gives the low bound instead of a modulus of 0 or less.
    int64_t span = static_cast<int64_t>(m_high) - m_constant + 1;
    // The span is 64-bit because the full int range holds 4294967296 numbers, more than an int can
    // count.
    if (span <= 0)
        return m_constant;
    // With low 3 and high 7 the span is 5, so a random number of 12 gives 3 + 2 = 5.
    return static_cast<int>(m_constant + EngineRand() % span);
}

void RndValue::Serialize(CArchive& ar)
{
    Value::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
    ar >> m_high;
}

VarValue::VarValue(const char* name) : m_ownName(new CObString(name))
{
    m_name = *m_ownName;
}

VarValue::~VarValue()
{
    // A loaded value has no own name, so this deletes null and leaves the pooled text alone.
    delete m_ownName;
}

int VarValue::GetValue(Page* page)
{
    if (!page)
        return 0;
    if (g_variableDepth >= kMaxVariableDepth) {
        TraceLog(0).Format(0, "VarValue::GetValue - value %s names itself through %d variables, taken as 0",
            m_name ? m_name : "", kMaxVariableDepth);
        return 0;
    }
    // Counted only after the depth test, so the early return needs no undoing; Leave counts down
    // once the page has answered, even by an exception.
    ++g_variableDepth;
    struct Leave {
        ~Leave() { --g_variableDepth; }
    } leave;
    return page->GetValue(m_name);
}

void VarValue::Serialize(CArchive& ar)
{
    Value::Serialize(ar);
    if (ar.IsStoring())
        return;
    short schema = SchemaVersionRegistry::Read(ar, s_schema, 2, 2, 4);
    m_name = Project::LoadPooled(ar);
    if (schema <= 3) {
        // Older records name their project; the reference must be the one being read.
        ArchiveOwnership::ReadReference(ar, "Project");
    }
}

ArrayValue::ArrayValue(std::vector<int32_t> items, std::vector<int16_t> repeats)
    : m_items(std::move(items)), m_repeats(std::move(repeats))
{
    // Repeats are cut or padded to one per item, so m_index fits both lists. A padded 0 acts as 1:
    // items 4, 9 with repeats 3 give 4, 4, 4, 9, then 4 again.
    m_repeats.resize(m_repeats.empty() ? 0 : m_items.size());
}

int ArrayValue::GetValue(Page*)
{
    if (m_items.empty())
        return 0;
    int result = m_items[m_index];
    if (!m_repeats.empty()) {
        if (++m_uses < m_repeats[m_index])
            return result;
        m_uses = 0;
    }
    if (++m_index >= m_items.size())
        m_index = 0;
    return result;
}

void ArrayValue::Serialize(CArchive& ar)
{
    Value::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
    int16_t count = 0;
    ar >> count;
    // A negative count would turn into a huge size in the cast below.
    if (count < 0)
        AfxThrowArchiveException(CArchiveException::generic);
    // The lists are read into locals, so a read that throws leaves the present items and repeats
    // unchanged.
    std::vector<int32_t> items(static_cast<size_t>(count));
    for (int32_t& item : items)
        ar >> item;
    int16_t hasRepeats = 0;
    ar >> hasRepeats;
    std::vector<int16_t> repeats;
    if (hasRepeats) {
        repeats.resize(static_cast<size_t>(count));
        for (int16_t& repeat : repeats)
            ar >> repeat;
    }
    m_items = std::move(items);
    m_repeats = std::move(repeats);
}
