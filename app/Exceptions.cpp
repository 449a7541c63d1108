/*
 * Rethrows the stored exception and lets the catch clauses, tried top to bottom, pick its log
 * text. A null pointer or an unlisted type gives "". Every result is a string literal, so callers
 * may keep the pointer.
 */
#include "app/Exceptions.h"

#include <any>
#include <typeinfo>
#include <variant>

namespace qlm {

const char *exceptionLogText(std::exception_ptr e)
{
    if (!e)
        return "";
    try {
        std::rethrow_exception(e);
    } catch (const NilObjectException &) {
        return "Nil Object Exception";
    } catch (const std::out_of_range &) {
        return "Out of Bounds Exception";
    } catch (const TypeMismatchException &) {
        return "Type Mismatch Exception";
    } catch (const std::bad_variant_access &) {
        return "Type Mismatch Exception";
    } catch (const IllegalCastException &) {
        return "Illegal cast Exception";
    } catch (const std::bad_cast &) {
        return "Illegal cast Exception";
    } catch (const StackOverflowException &) {
        return "Stack overflow Exception";
    } catch (...) {
        return "";
    }
}

} // namespace qlm
