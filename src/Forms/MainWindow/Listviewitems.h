#pragma once

#include <QString>

class BasePropertyServer;

// The account list's columns; the identifiers stay with a column the user moves.
enum class ServerListColumn { Label = 0, Status = 1, Pause = 2 };

// Turns the account of a row into the texts and the state icon of the account list.
class Listviewitems
{
public:
    // Pictures of the account list's small images.
    static constexpr int IconAutomatic = 0;
    static constexpr int IconBusy = 1;
    static constexpr int IconError = 2;
    static constexpr int IconManual = 3;
    static constexpr int IconDeactivated = 4;
    static constexpr int IconAnimation = 5;
    static constexpr int AnimationFrames = 12;

    QString getText(int row, int column) const;
    int getImageIndex(int row, int animationPhase) const;

    // The account shown in the row, null for a row without one.
    static BasePropertyServer *serverAt(int row);
    static QString textOf(BasePropertyServer *server, int column);
    static int imageOf(BasePropertyServer *server, int animationPhase);
    static bool isBusy(const BasePropertyServer *server);
};
