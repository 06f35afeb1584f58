#pragma once

// Which search the tenant browser runs when it loads. The search dialog sets one of them
// just before it shows the browser; the browser's unload clears all three, so the next
// plain opening browses all tenants again.
namespace sk::tenants {

inline bool searchBySuite = false;
inline bool searchByPlate = false;
inline bool searchByStall = false;

inline void clearSearchFlags()
{
    searchByStall = false;
    searchBySuite = false;
    searchByPlate = false;
}

} // namespace sk::tenants
