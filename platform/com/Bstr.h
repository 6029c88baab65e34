// BSTR: a length-prefixed string of 16-bit units. The 32-bit byte count sits just before the
// first unit and a terminator follows the last, as callers that read either form expect.
#pragma once

#include "platform/com/Guids.h"

typedef OLECHAR* BSTR;

BSTR SysAllocString(const OLECHAR* psz);
BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui);
BSTR SysAllocStringByteLen(LPCSTR psz, UINT len);
// Frees the old string of *pbstr and stores a copy; FALSE when memory runs out.
BOOL SysReAllocString(BSTR* pbstr, const OLECHAR* psz);
void SysFreeString(BSTR bstrString);
UINT SysStringLen(BSTR pbstr);
UINT SysStringByteLen(BSTR bstr);
