/*
 * Builds the service client's errors and picks the text shown for them. Text, code and origin are
 * set once at construction, and message() passes all three to the localiser when its header exists
 * at build time. The factories pair a fixed text with a code, and unknownOutcome() classifies an
 * error by those same values.
 */
#include "foundation/service/velmora_exception.h"

#if __has_include("foundation/localisation/velmora_error_text.h")
#include "foundation/localisation/velmora_error_text.h"
#define VELMORA_HAS_ERROR_TEXT 1
#endif

using namespace Qt::StringLiterals;

// _what is built from the members because the parameters are already moved from, so it must stay
// declared after them. It is stored because what() returns a pointer into it.
VelmoraException::VelmoraException(QString text, QString code, bool fromServer)
    : _text(std::move(text)), _code(std::move(code)), _fromServer(fromServer), _what((_code + u": "_s + _text).toUtf8())
{
}

QString VelmoraException::message() const
{
#ifdef VELMORA_HAS_ERROR_TEXT
    return VelmoraErrorText::localize(_text, _code, _fromServer);
#else
    // Hook: until the error texts are built, the raw (Portuguese) text is shown.
    return _text;
#endif
}

VelmoraException VelmoraException::invalidRequest()
{
    return VelmoraException(u"Pedido Velmora inválido."_s, VelmoraErrorCode::InvalidRequest);
}

VelmoraException VelmoraException::timeout()
{
    return VelmoraException(u"O servidor demorou a responder. Verifique a ligação e tente novamente."_s,
                            VelmoraErrorCode::Timeout);
}

VelmoraException VelmoraException::noServiceReply()
{
    return VelmoraException(u"O serviço não respondeu ao pedido. Tente novamente."_s, VelmoraErrorCode::ServiceError);
}

VelmoraException VelmoraException::notConfirmed()
{
    return VelmoraException(u"Não foi possível confirmar a operação. Atualize a lista antes de repetir."_s,
                            VelmoraErrorCode::ServiceError);
}

bool VelmoraException::unknownOutcome() const
{
    // notConfirmed() carries the same SERVICE_ERROR code, so only the text tells the two apart:
    // noServiceReply() gives true here, notConfirmed() false.
    return _code == VelmoraErrorCode::Connection || _code == VelmoraErrorCode::Timeout ||
           (_code == VelmoraErrorCode::ServiceError && !_fromServer && _text == noServiceReply().text());
}

VelmoraException VelmoraException::connection()
{
    return VelmoraException(u"Não foi possível contactar o servidor. Verifique a ligação à Internet."_s,
                            VelmoraErrorCode::Connection);
}
