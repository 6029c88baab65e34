/*
 * Holds one process-wide record, built at the first call, and reads the current options through
 * it.
 */
#include "convert/ConvertServices.h"

ConvertServices& TheConvertServices() {
    static ConvertServices services;
    return services;
}

ConvertOptions CurrentConvertOptions() {
    const ConvertServices& services = TheConvertServices();
    return services.options ? services.options() : ConvertOptions{};
}
