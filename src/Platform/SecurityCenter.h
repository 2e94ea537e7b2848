#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// The security products (virus and spyware scanners, firewalls) the system
// reports, one line per product for the about window. Linux has no central
// registry of such products: the query finds none.
namespace SecurityCenter {

struct SecurityProduct
{
    QString displayName;
    quint32 productState = 0;
};

// The product classes in their order, with their short tags.
enum ProductClass { AntiVirus, AntiSpyware, Firewall };
inline constexpr int productClassCount = 3;

// What each class returned, in class order.
using ClassResults = std::array<std::vector<SecurityProduct>, productClassCount>;

// "OFF", "ON", "SNOOZE" or "EXPIRED" from bits 12 and 13, then "/MS" for bit 8
// and "/OLD" for bit 4.
QString decodeState(quint32 productState);

// One line per product, in the order products were first found: the name and,
// for each class it was found in, tag=state: "Name (AV=ON, AS=ON/MS)". Names are
// compared without case; a class that returns a product twice keeps its first state.
QStringList formatProducts(const ClassResults &results);

// Clears the list and adds the system's products (none on Linux).
void queryProducts(QStringList &lines);

} // namespace SecurityCenter
