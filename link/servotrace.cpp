#include "link/servotrace.h"

#include <algorithm>

CServoTrace::CServoTrace(std::size_t nCapacity) : m_entries(std::max<std::size_t>(nCapacity, 1)) {}

void CServoTrace::Record(const servoTraceEntry& entry)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries[m_nRecorded % m_entries.size()] = entry;
    ++m_nRecorded;
}

std::uint64_t CServoTrace::ReadSince(std::uint64_t nAfter, std::vector<servoTraceEntry>& out) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::uint64_t nCapacity = m_entries.size();
    const std::uint64_t nOldestHeld = m_nRecorded > nCapacity ? m_nRecorded - nCapacity : 0;
    // Serial s lives in slot (s - 1) mod capacity.
    for (std::uint64_t s = std::max(nAfter, nOldestHeld); s < m_nRecorded; ++s)
        out.push_back(m_entries[s % nCapacity]);
    return m_nRecorded;
}
