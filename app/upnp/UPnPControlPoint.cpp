#include "app/upnp/UPnPControlPoint.h"

#include <algorithm>

UPnPControlPoint& UPnPControlPoint::shared() {
    static auto* instance = new UPnPControlPoint();
    return *instance;
}

void UPnPControlPoint::addObserver(UPnPDeviceDatabaseObserver* observer) {
    if (std::find(observers.begin(), observers.end(), observer) == observers.end()) observers.push_back(observer);
}

void UPnPControlPoint::removeObserver(UPnPDeviceDatabaseObserver* observer) {
    observers.erase(std::remove(observers.begin(), observers.end(), observer), observers.end());
}

void UPnPControlPoint::searchForRootDevices() { searching = true; }
