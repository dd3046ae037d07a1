/* address */
say VellGetRexxVarVal(12345)
say VellGetRexxVarVal("abc")
say VellGetRexxVarVal(1, 2)
say VellGetRexxVarVal()
