use quarvex_macros::corresponds;

pub struct Counter {
    n: i64,
}

impl Counter {
    #[doc = ""]
    #[doc = "This corresponds to [`atol`](@DOCS_BASE_URL@/docs/manmaster/man3/atol.html)."]
    #[doc(alias = "atol")]
    pub fn new() -> Self {
        Counter { n: 0 }
    }

    #[doc = ""]
    #[doc = "This corresponds to [`labs`](@DOCS_BASE_URL@/docs/manmaster/man3/labs.html)."]
    #[doc(alias = "labs")]
    pub fn magnitude(&self) -> i64 {
        self.n.abs()
    }

    #[doc = ""]
    #[doc = "This corresponds to [`memset`](@DOCS_BASE_URL@/docs/manmaster/man3/memset.html)."]
    #[doc(alias = "memset")]
    pub fn reset(&mut self) {
        self.n = 0;
    }

    #[doc = ""]
    #[doc = "This corresponds to [`free`](@DOCS_BASE_URL@/docs/manmaster/man3/free.html)."]
    #[doc(alias = "free")]
    pub fn release(self) {}
}
