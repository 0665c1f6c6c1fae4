use quarvex_macros::corresponds;

pub struct Counter {
    n: i64,
}

impl Counter {
    #[corresponds(atol)]
    pub fn new() -> Self {
        Counter { n: 0 }
    }

    #[corresponds(labs)]
    pub fn magnitude(&self) -> i64 {
        self.n.abs()
    }

    #[corresponds(memset)]
    pub fn reset(&mut self) {
        self.n = 0;
    }

    #[corresponds(free)]
    pub fn release(self) {}
}
